/*
 * Swallows mouse, wheel and key input meant for the window's widgets while the link is connected
 * but still awaiting the working mode. It does this through an application-wide event filter that
 * lives as long as the gate.
 */
#include "shell/HandshakeGate.h"

#include "devicelink/LinkState.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kesmo {

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

HandshakeGate::HandshakeGate(QWidget& window, const LinkState& link,
                             std::function<bool(QWidget*)> exempt)
    : m_window(window), m_link(link), m_exempt(std::move(exempt)) {
    qApp->installEventFilter(this);
}

HandshakeGate::~HandshakeGate() {
    qApp->removeEventFilter(this);
}

bool HandshakeGate::closed() const {
    return m_link.connected != 0 && m_link.awaitingWorkingMode != 0;
}

bool HandshakeGate::eventFilter(QObject* watched, QEvent* event) {
    // Other events always pass, and so does all input once closed() is false.
    if (!isUserInput(event->type()) || !closed())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != &m_window)
        return false;
    // Returning true consumes the event. Without an exempt function, every such event is dropped.
    return !(m_exempt && m_exempt(widget));
}

} // namespace kesmo

/*
 * Closes the main window in order. It commits text still in the focused editor, waits up to
 * kDeliveryLimit for the link to deliver pending edits, and counts the fields the processor lacks.
 * If any are missing, it asks the user what to do. m_deciding turns away a second close request
 * that arrives while the first is still being decided, whether during delivery's event processing
 * or while the question is open.
 */
#include "shell/CloseGuard.h"

#include "connection/ConnectionControl.h"
#include "connection/ConnectionEdits.h"
#include "controls/DialogSeam.h"
#include "devicelink/Command.h"
#include "devicelink/Delivery.h"
#include "shell/ShellTexts.h"
#include "shell/Show_Dlg.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QWidget>
#include <mutex>
#include <thread>

namespace kesmo {

CloseGuard::CloseGuard(QWidget& window, Command& command, ConnectionControl& connection,
                       Show_Dlg& progress, std::function<int()> languageFlag)
    : m_window(window), m_command(command), m_connection(connection), m_progress(progress),
      m_languageFlag(std::move(languageFlag)) {}

void CloseGuard::commitTypedText(QWidget& window) {
    QWidget* focus = window.focusWidget();
    if (focus == nullptr || focus == &window)
        return;
    // In an active window, moving the focus to the window itself makes the editor lose it and
    // commit.
    if (focus->hasFocus()) {
        window.setFocus(Qt::OtherFocusReason);
        return;
    }
    // An inactive window's edit keeps the focus without holding it: tell it that it lost it.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(focus, &out);
}

CloseGuard::Outcome CloseGuard::prepareClose() {
    // A close requested again while deciding is answered Stay, so the first request alone decides.
    if (m_deciding)
        return Outcome::Stay;
    m_deciding = true;
    commitTypedText(m_window);
    deliver();
    // Offline only when no port ever opened. An open port with nothing undelivered counts as
    // Delivered.
    Outcome outcome = m_connection.portOpened() ? Outcome::Delivered : Outcome::Offline;
    if (const std::size_t count = undelivered(); count != 0)
        outcome = ask(count);
    m_deciding = false;
    return outcome;
}

void CloseGuard::deliver() {
    LinkState& link = m_command.link();
    if (link.connected == 0)
        return;
    // A slider released just before closing must still reach the processor.
    m_progress.busy();
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryLimit;
    // connected is read again on every turn, so a link lost while waiting ends the wait early.
    while (std::chrono::steady_clock::now() < deadline && link.connected != 0) {
        {
            std::lock_guard lock(modelLock());
            if (editsDelivered(m_command))
                break;
        }
        // Events other than user input are processed so the window keeps working under the busy
        // face. Delivery is then checked again after a 5 ms pause.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_progress.hideWindow();
}

std::size_t CloseGuard::undelivered() {
    if (!m_connection.portOpened())
        return 0;
    std::lock_guard lock(modelLock());
    return undeliveredFields(m_command);
}

CloseGuard::Outcome CloseGuard::ask(std::size_t count) {
    const int language = m_languageFlag();
    const auto pick = [language](const UiText& text) {
        return QString::fromUtf8(text.pick(language));
    };
    const QString text = pick(kUndeliveredText).arg(count);
    const QStringList buttons{pick(kWaitText), pick(kSaveToFileText), pick(kCloseAnywayText)};
    // A Save to file that writes nothing asks again. Wait, closing the box, or any other answer
    // keeps the window open.
    for (;;) {
        switch (dialogSeam().ask(&m_window, text, m_window.windowTitle(), buttons, 0)) {
        case 1:
            if (m_connection.saveWorkingCopy())
                return Outcome::Saved;
            continue; // no file written: the question stands
        case 2:
            return Outcome::Abandoned;
        default:
            return Outcome::Stay;
        }
    }
}

} // namespace kesmo

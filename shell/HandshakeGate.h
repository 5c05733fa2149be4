#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace kesmo {

struct LinkState;

// While a connect waits for the device's working mode, the window takes no edits: mouse, wheel
// and key input to its controls is dropped, since the arriving copy would replace what they
// changed. Only `exempt` controls (the Connect button, to give up) still take input.
class HandshakeGate final : public QObject {
public:
    HandshakeGate(QWidget& window, const LinkState& link, std::function<bool(QWidget*)> exempt);
    ~HandshakeGate() override;

    bool closed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    const LinkState& m_link;
    std::function<bool(QWidget*)> m_exempt;
};

} // namespace kesmo

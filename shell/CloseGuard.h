#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace kesmo {

class Command;
class ConnectionControl;
class Show_Dlg;

// What closing the window does with edits: commits typed text, waits (under the busy face, at
// most kDeliveryLimit) until the processor has acknowledged every edit, and when some have not
// reached it, asks Wait / Save to file… / Close anyway.
class CloseGuard {
public:
    enum class Outcome {
        Stay,      // Wait was chosen, or a close is already being decided
        Delivered, // the processor has every edit
        Offline,   // no port ever opened: nothing could be delivered
        Saved,     // the working copy went to a .dia file
        Abandoned, // Close anyway
    };
    static constexpr std::chrono::milliseconds kDeliveryLimit{2000};

    CloseGuard(QWidget& window, Command& command, ConnectionControl& connection, Show_Dlg& progress,
               std::function<int()> languageFlag);

    // True while a close is being decided (messages of a failing link stay unseen then).
    bool deciding() const { return m_deciding; }

    Outcome prepareClose();
    // Sends typed text that has not been committed yet (the focused edit loses the focus).
    static void commitTypedText(QWidget& window);
    // While connected: waits until every edit is acknowledged, the link is lost or the limit
    // passes.
    void deliver();
    // Fields not on the processor; 0 when no port ever opened.
    std::size_t undelivered();

private:
    Outcome ask(std::size_t count);

    QWidget& m_window;
    Command& m_command;
    ConnectionControl& m_connection;
    Show_Dlg& m_progress;
    std::function<int()> m_languageFlag;
    bool m_deciding = false;
};

} // namespace kesmo

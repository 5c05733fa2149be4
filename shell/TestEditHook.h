#pragma once

#include <QObject>
#include <QTimer>
#include <string>

namespace kesmo {

class KesmoDlg;

// A test-only hook of the program, off unless KESMO_TEST_EDIT is set: a separately started
// editor has no seam a test can reach. Its value is "ADDRESS=CODE[,ADDRESS=CODE...]" with field
// addresses as kesmo-cli names them ("system.musicVolume=17"). Once the device's working mode
// has been read (or, with KESMO_TEST_EDIT_OFFLINE set, once no port is open), the fields are edited
// in the working copy as a page does and the window reloads; "kesmo: test edit done" then goes to
// standard error. The synchroniser, the close path and crash recovery see an ordinary edit.
class TestEditHook final : public QObject {
public:
    // Null when the variable is unset.
    static TestEditHook* install(KesmoDlg& window);

private:
    TestEditHook(KesmoDlg& window, std::string edits);
    void poll();

    KesmoDlg& m_window;
    std::string m_edits;
    QTimer m_timer;
};

} // namespace kesmo

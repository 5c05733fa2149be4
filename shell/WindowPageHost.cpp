/*
 * Implements PageHost by forwarding each call to KesmoDlg. Commands that can change the working
 * copy go through the UndoController. A sent command starts a new history when it replaced the
 * working copy, and imports are recorded as one named step. Exports and queries go straight to the
 * connection.
 */
#include "shell/WindowPageHost.h"

#include "connection/ConnectionControl.h"
#include "shell/KesmoDlg.h"
#include "shell/UndoController.h"

namespace kesmo {

ParamStore& WindowPageHost::store() {
    return m_window.store();
}

BandSets* WindowPageHost::bandSets() {
    return m_window.bandSets();
}

int WindowPageHost::languageFlag() const {
    return m_window.languageFlag();
}

int WindowPageHost::uiMode() const {
    return m_window.uiMode();
}

int WindowPageHost::currentPage() const {
    return m_window.currentPage();
}

void WindowPageHost::sendCommand(int code, int arg) {
    // The command is sent inside startOverIfReplaced, so a command that changes the working copy
    // (an offline recall) drops the old history.
    m_window.undoController().startOverIfReplaced(
        [&] { m_window.connection().sendCommand(code, arg); });
}

void WindowPageHost::maximumLowered(int channel) {
    m_window.maximumLowered(channel);
}

void WindowPageHost::exportMode() {
    m_window.connection().exportMode();
}

void WindowPageHost::importMode() {
    // Recorded under the default step name, Import.
    m_window.undoController().recordImport([this] { m_window.connection().importMode(); });
}

// A plain query of the connection, recorded nowhere.
bool WindowPageHost::mayReplaceWorkingCopy() {
    return m_window.connection().mayReplaceWorkingCopy();
}

void WindowPageHost::exportAll() {
    m_window.connection().exportAll();
}

void WindowPageHost::importAll() {
    // One step, as Import; connected, the recall that follows starts a new history.
    m_window.undoController().recordImport([this] { m_window.connection().importAll(); },
                                           {"导入所有"_zh, "Import all"_en});
}

void WindowPageHost::refreshAll() {
    m_window.refreshAll();
}

void WindowPageHost::showProgram(bool updateLabel) {
    m_window.showProgram(updateLabel);
}

void WindowPageHost::showMessage(const std::string& text) {
    m_window.connectionUi().showMessage(text);
}

} // namespace kesmo

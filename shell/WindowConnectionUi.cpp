/*
 * Implements ConnectionUi for the main window by forwarding to it. Progress calls go to the
 * window's progress window. Messages and questions go through the dialog seam over the window,
 * with the window title as caption. File choices go to PresetDialogs. A FadingNotice is made on
 * the first written file and reused afterwards.
 */
#include "shell/WindowConnectionUi.h"

#include "controls/DialogSeam.h"
#include "shell/CloseGuard.h"
#include "shell/FadingNotice.h"
#include "shell/KesmoDlg.h"
#include "shell/ShellTexts.h"
#include "shell/Show_Dlg.h"

#include <QStringList>

namespace kesmo {

WindowConnectionUi::WindowConnectionUi(KesmoDlg& window, const ParamStore& store,
                                       bool rememberFolders)
    : m_window(window), m_presetDialogs(&window, store, rememberFolders) {}

void WindowConnectionUi::showLookup() {
    m_window.progress()->lookup();
}

void WindowConnectionUi::startBar(int count, const std::string& what) {
    m_window.progress()->startBar(count, QString::fromStdString(what));
}

void WindowConnectionUi::step(int progressStep) {
    m_window.progress()->step(progressStep);
}

void WindowConnectionUi::showBusy() {
    m_window.progress()->busy();
}

void WindowConnectionUi::hideProgress() {
    m_window.progress()->hideWindow();
}

void WindowConnectionUi::showMessage(const std::string& message) {
    // A link failing while the window closes is the close question's business.
    if (m_window.closing() || m_window.closeGuard().deciding())
        return;
    dialogSeam().message(&m_window, QString::fromStdString(message), m_window.windowTitle(),
                         languageFlag());
}

std::optional<std::string> WindowConnectionUi::saveFile(PresetFileKind kind,
                                                        const std::filesystem::path& start) {
    return m_presetDialogs.save(kind, start);
}

// The kind is ignored: opening uses the same dialog for every kind.
std::optional<std::string> WindowConnectionUi::openFile(PresetFileKind,
                                                        const std::filesystem::path& start) {
    return m_presetDialogs.open(start);
}

void WindowConnectionUi::refreshAll() {
    m_window.refreshAll();
}

void WindowConnectionUi::showProgram(bool updateLabel) {
    m_window.showProgram(updateLabel);
}

void WindowConnectionUi::reloadSystemPage() {
    m_window.reloadSystemPage();
}

int WindowConnectionUi::languageFlag() const {
    return m_window.languageFlag();
}

int WindowConnectionUi::ask(const std::string& question, const std::vector<std::string>& answers) {
    QStringList buttons;
    for (const std::string& answer : answers)
        buttons.push_back(QString::fromStdString(answer));
    // The last answer is passed as the default choice. For answers {"Yes", "No"}, that means index
    // 1. The caller receives the seam's result unchanged.
    return dialogSeam().ask(&m_window, QString::fromStdString(question), m_window.windowTitle(),
                            buttons, static_cast<int>(buttons.size()) - 1);
}

void WindowConnectionUi::connectFailed(const std::vector<PortAttempt>& attempts) {
    showMessage(connectFailureText(attempts, languageFlag()));
}

void WindowConnectionUi::linkLost(const std::string& port) {
    showMessage(linkLostText(port, languageFlag()));
}

void WindowConnectionUi::fileWritten(const std::string& path) {
    // Created on the first written file with the window as parent, then reused for later ones.
    if (m_notice == nullptr)
        m_notice = new FadingNotice(&m_window);
    const QString file = QString::fromStdString(path);
    // The saved-file text carries a placeholder that arg fills with the path.
    m_notice->showNotice(QString::fromUtf8(kSavedText.pick(languageFlag())).arg(file));
}

} // namespace kesmo

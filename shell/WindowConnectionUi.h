#pragma once

#include "connection/ConnectionUi.h"
#include "shell/PresetDialogs.h"

namespace kesmo {

class FadingNotice;
class KesmoDlg;
class ParamStore;

// Connection control's user interface in the main window: the progress window's faces, message
// boxes and questions over the window, the preset file dialogs, the notice a written file
// leaves, and the window's own refreshing.
class WindowConnectionUi final : public ConnectionUi {
public:
    // `rememberFolders`: whether the preset dialogs keep their last folder in the settings.
    WindowConnectionUi(KesmoDlg& window, const ParamStore& store, bool rememberFolders);

    void showLookup() override;
    void startBar(int count, const std::string& what) override;
    void step(int progressStep) override;
    void showBusy() override;
    void hideProgress() override;
    void showMessage(const std::string& text) override;
    std::optional<std::string> saveFile(PresetFileKind kind,
                                        const std::filesystem::path& start) override;
    std::optional<std::string> openFile(PresetFileKind kind,
                                        const std::filesystem::path& start) override;
    void refreshAll() override;
    void showProgram(bool updateLabel) override;
    void reloadSystemPage() override;
    int languageFlag() const override;
    int ask(const std::string& text, const std::vector<std::string>& answers) override;
    void connectFailed(const std::vector<PortAttempt>& attempts) override;
    void linkLost(const std::string& port) override;
    void fileWritten(const std::string& path) override;

    // The notice a finished export leaves at the foot of the window.
    const FadingNotice* notice() const { return m_notice; }

private:
    KesmoDlg& m_window;
    PresetDialogs m_presetDialogs;
    FadingNotice* m_notice = nullptr;
};

} // namespace kesmo

#pragma once

#include "connection/ConnectionReport.h"
#include "connection/ConnectionTexts.h"
#include "devicelink/Progress.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kesmo {

enum class PresetFileKind { SingleMode, Bank }; // ".dia" and ".dat"

// What connection control needs of the user interface: the main window implements it with
// widgets, kesmo-cli with console output. Everything but step runs on the owner's thread.
class ConnectionUi : public ProgressSink {
public:
    // Progress window faces.
    virtual void showLookup() = 0;
    // `what` says what the series does, a line or two; empty for the bar alone.
    virtual void startBar(int count, const std::string& what) = 0;
    // ProgressSink::step: the transport thread, holding ModelLock, moves the bar.
    virtual void showBusy() = 0;
    virtual void hideProgress() = 0;

    // A modal message box with an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // File dialogs starting at `start` (a folder and pattern); nullopt when cancelled.
    virtual std::optional<std::string> saveFile(PresetFileKind kind,
                                                const std::filesystem::path& start) = 0;
    virtual std::optional<std::string> openFile(PresetFileKind kind,
                                                const std::filesystem::path& start) = 0;

    // Every page reloads from the model.
    virtual void refreshAll() = 0;
    // The program label and Connect button; `updateLabel` is show program's flag.
    virtual void showProgram(bool updateLabel) = 0;
    // The System page reloads when it is the current page.
    virtual void reloadSystemPage() = 0;
    virtual int languageFlag() const = 0;
    // A question; the index of the answer chosen. An interface with no one to ask returns -1,
    // and the caller goes on as it always did.
    virtual int ask(const std::string& text, const std::vector<std::string>& answers) {
        (void)text;
        (void)answers;
        return -1;
    }

    // No port opened and answered; `attempts` says which were tried and why each failed.
    virtual void connectFailed(const std::vector<PortAttempt>&) {
        showMessage(kNoDeviceText.pick(languageFlag()));
    }
    // A preset file was written.
    virtual void fileWritten(const std::string&) {}
    // The link of an open port failed during work.
    virtual void linkLost(const std::string&) { showMessage(kNoDeviceText.pick(languageFlag())); }
};

} // namespace kesmo

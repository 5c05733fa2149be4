#pragma once

#include "devicelink/Command.h"
#include "devicelink/Progress.h"
#include "model/Messages.h"
#include "model/Presets.h"
#include "model/RecoveryFile.h"
#include "shell/ConnectionReport.h"

#include <cerrno>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace kesmo {

// A text the user sees, in both languages; LanguageFlag picks one when it is shown.
struct UiText {
    const char* chinese;
    const char* english;
    const char* pick(int languageFlag) const { return languageFlag != 0 ? chinese : english; }
};

inline constexpr UiText kNoDeviceText{"不能打开设备!", "Unable to Open Device!"};
inline constexpr UiText kFileContentErrorText{"音乐文件读错误", "MusicFile read Error"};
// Over the progress bar of a bank transfer, above the file's name.
inline constexpr UiText kExportAllReadingText{"导出所有：正在读取21个存储模式",
                                              "Export all: reading the 21 stored modes"};
inline constexpr UiText kImportAllWritingText{"导入所有：正在写入21个存储模式",
                                              "Import all: writing the 21 stored modes"};
// One language only.
inline constexpr const char* kFileOpenErrorText = "File read Error";
inline constexpr const char* kFileWriteErrorText = "MusicFile Write Error";

// Asked before edits that are stored nowhere would be replaced. Answers in button order.
inline constexpr UiText kConnectQuestionText{"编辑器中的设置不在处理器上，也未保存。",
                                             "The editor holds settings that are neither on the "
                                             "processor nor saved."};
inline constexpr UiText kSendMineText{"把我的设置发送到处理器",
                                      "Send my settings to the processor"};
inline constexpr UiText kUseDevicesText{"使用处理器的设置", "Use the processor's settings"};
inline constexpr UiText kCancelText{"取消", "Cancel"};
inline constexpr UiText kReplaceQuestionText{"编辑过的设置未保存，将被替换。",
                                             "The edited settings are not saved and will be "
                                             "replaced."};
inline constexpr UiText kReplaceText{"替换", "Replace"};
// Restored settings about to go to another processor than they were edited against: %1 and %2
// its mode and name then, %3 and %4 those of the processor found.
inline constexpr UiText kOtherProcessorText{
    "这台处理器不是编辑这些设置时的那台：当时是模式 %1 “%2”，现在是模式 %3 “%4”。",
    "This is not the processor these settings were edited against: that one was on mode %1 "
    "“%2”, this one is on mode %3 “%4”."};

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

// One transport as Connect drives it: open a port (a name or a path), start its worker, close.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    virtual int open(const std::string& port) = 0;
    virtual int start() = 0;
    virtual void close() = 0;
    // The errno of the last open that failed, 0 when unknown.
    virtual int openError() const { return 0; }
};

// The serial line settings Connect opens every port with.
inline constexpr unsigned kLinkBaud = 115200;
inline constexpr char kLinkParity = 'N';
inline constexpr int kLinkDataBits = 8, kLinkStopBitsCode = 0;
inline constexpr unsigned kLinkEventMask = 9;
inline constexpr std::size_t kLinkBufferSize = 115200;

// Adapts the serial transport (anything with SerialPort's open, start and close).
template <class Port> class SerialLinkPort final : public LinkPort {
public:
    explicit SerialLinkPort(Port& port) : m_port(port) {}
    int open(const std::string& port) override {
        return m_port.open(port, kLinkBaud, kLinkParity, kLinkDataBits, kLinkStopBitsCode,
                           kLinkEventMask, kLinkBufferSize);
    }
    int start() override { return m_port.start(); }
    void close() override { m_port.close(); }
    int openError() const override {
        if constexpr (requires { m_port.openError(); })
            return m_port.openError();
        else
            return 0;
    }

private:
    Port& m_port;
};

// Adapts the USB transport, which opens a device path.
template <class Port> class UsbLinkPort final : public LinkPort {
public:
    explicit UsbLinkPort(Port& port) : m_port(port) {}
    int open(const std::string& path) override {
        m_path = path;
        return m_port.open(path);
    }
    int start() override { return m_port.start(); }
    void close() override { m_port.close(); }
    // The bridge layer gives no reason; whether the node lets the user in tells the likely one.
    int openError() const override {
        return ::access(m_path.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
    }

private:
    Port& m_port;
    std::string m_path;
};

// Where Connect finds the ports to try, fresh for every Connect.
class PortCandidates {
public:
    virtual ~PortCandidates() = default;
    // Port names (or paths) from serial port discovery, in its order.
    virtual std::vector<std::string> serialPorts() = 0;
    // Device paths of the USB bridges found.
    virtual std::vector<std::string> usbPaths() = 0;
};

// Connection control and the device side of the file commands. Every operation runs on the
// owner's thread, which also hands it the device link's messages through handleMessage.
class ConnectionControl {
public:
    // `usb` may be null where there is no USB transport.
    ConnectionControl(ConnectionUi& ui, Command& command, PortCandidates& candidates,
                      LinkPort& serial, LinkPort* usb);
    ConnectionControl(const ConnectionControl&) = delete;
    ConnectionControl& operator=(const ConnectionControl&) = delete;

    // The Connect button and StartConnect: disconnects when connected.
    void connect();
    // Connects to this port alone (a network address, a serial port, or with `usb` a USB
    // bridge's device path), disconnecting first when connected.
    void connectTo(const std::string& port, bool usb = false);
    void disconnect();
    // Acts on PortLost, IdentityArrived, BankArrived and StartConnect; false for any other
    // message, which is the owner's.
    bool handleMessage(Message message, std::intptr_t wParam, std::intptr_t lParam);

    void portLost(int transportLost, bool identityQuery);
    void readDeviceState();
    // The device's system block arrived; while restored settings wait to be sent, the processor
    // found is compared with theirs first.
    void systemBlockArrived();
    // Restored settings were edited against this processor: before "Send my settings" goes to
    // another one, the user is asked again. nullopt: nothing to compare.
    void expectProcessor(std::optional<ProcessorMark> mark) { m_expected = mark; }
    void bankArrived();

    // The locked command service pages use for bulk commands.
    void sendCommand(int code, int arg);
    void sendCommand(CommandCode code, int arg) { sendCommand(codeValue(code), arg); }
    // Numbers the queued frames 1, 2, ... and starts the bar over them, saying `what`.
    void numberProgressSteps(const std::string& what = {});
    // A bank transfer's line over the bar and the file's name under it.
    std::string bankTransferText(const UiText& doing, const std::string& path) const;

    void exportMode() { saveWorkingCopy(); }
    // Export Mode's file dialog and write; true once the file is written.
    bool saveWorkingCopy();
    void importMode();
    // Whether the working copy may be replaced: nothing is at stake, or the user said Replace.
    bool mayReplaceWorkingCopy();
    // Asks for the file, then reads the bank from the device into it (or, offline, saves the
    // bank loaded before).
    void exportAll();
    void importAll();

    // The port being tried or in use, empty when none.
    const std::string& currentPort() const { return m_currentPort; }
    // Some port has opened since the start, answered or not: edits may be anywhere since.
    bool portOpened() const { return m_portOpened; }
    // The port on which a processor last answered, empty before one did.
    const std::string& processorPort() const { return m_processorPort; }

private:
    // Opens the first candidate that opens, else tells which were tried and why none did.
    void connectToCandidates();
    bool openNextCandidate(bool serialFirst, bool copyMirror);
    bool tryOpen(int transportKind, const std::string& port, bool copyMirror);
    LinkPort* portOf(int transportKind);
    void goOffline();
    void saveBank();
    // The connect question; false when the user cancelled.
    bool askBeforeConnect();
    int ask(const UiText& text, std::initializer_list<UiText> answers);
    void writeBank(const std::string& path);
    bool writeFile(const std::string& path, const char* extension,
                   const std::function<PresetStatus(ParamStore&, const std::string&)>& write);
    bool saveAs(PresetFileKind kind, const std::filesystem::path& start,
                const std::function<PresetStatus(ParamStore&, const std::string&)>& write);
    void showText(const UiText& text);
    // "File read Error" or "MusicFile read Error"; called without ModelLock held.
    void reportReadFailure(PresetStatus status);

    ConnectionUi& m_ui;
    Command& m_command;
    PortCandidates& m_candidates;
    LinkPort& m_serial;
    LinkPort* m_usb;
    std::deque<std::string> m_serialCandidates, m_usbCandidates;
    std::string m_currentPort;
    bool m_sendMine = false;
    bool m_portOpened = false;
    std::string m_processorPort;
    std::optional<ProcessorMark> m_expected;
    bool m_checkingProcessor = false;
    std::vector<PortAttempt> m_attempts;
    // Where the bank being read goes; chosen before the read.
    std::optional<std::string> m_pendingBankFile;
};

} // namespace kesmo

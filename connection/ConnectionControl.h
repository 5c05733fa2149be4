#pragma once

#include "connection/ConnectionTexts.h"
#include "connection/ConnectionUi.h"
#include "connection/LinkPort.h"
#include "connection/PortCandidates.h"
#include "devicelink/Command.h"
#include "model/Messages.h"
#include "model/Presets.h"
#include "model/RecoveryFile.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace kesmo {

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

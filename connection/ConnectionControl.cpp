/*
 * Drives connecting, disconnecting and the bank and mode file transfers between the editor's model
 * and the device, asking the user through ConnectionUi. connect gathers serial candidates, then
 * USB ones; askBeforeConnect settles whether the editor's settings are kept; openNextCandidate
 * then tries the candidates in turn. Each port that opens gets a cleared queue holding only an
 * identity read. Worker reports arrive through handleMessage: a port lost during the identity
 * query moves on to the next candidate, an arrived identity queues the names, system block and
 * mode reads, and an arrived bank is saved to file. Model and queue changes happen under the
 * link's lock.
 */
#include "connection/ConnectionControl.h"

#include "connection/ConnectionEdits.h"
#include "model/Presets.h"
#include "model/WorkingModel.h"

#include <algorithm>
#include <mutex>

namespace kesmo {

namespace {

// Accepts 0 through kStoredModes inclusive, so an argument of 0 also passes.
bool isModeIndex(int n) {
    return n >= 0 && n <= layout::kStoredModes;
}

} // namespace

ConnectionControl::ConnectionControl(ConnectionUi& ui, Command& command, PortCandidates& candidates,
                                     LinkPort& serial, LinkPort* usb)
    : m_ui(ui), m_command(command), m_candidates(candidates), m_serial(serial), m_usb(usb) {}

void ConnectionControl::showText(const UiText& text) {
    m_ui.showMessage(text.pick(m_ui.languageFlag()));
}

// Question and labels are both picked in the UI's current language, and ConnectionUi's answer
// index is returned unchanged. Callers map -1 onto one of their own answers.
int ConnectionControl::ask(const UiText& text, std::initializer_list<UiText> answers) {
    const int language = m_ui.languageFlag();
    std::vector<std::string> labels;
    for (const UiText& answer : answers)
        labels.emplace_back(answer.pick(language));
    return m_ui.ask(text.pick(language), labels);
}

// m_sendMine is reset first so an earlier connect's choice never carries over. The user is asked
// only when edits are not yet on the processor. Answer 0 keeps the editor's settings to send; 1 or
// -1 connects with the device's settings; any other answer, such as Cancel at 2, aborts.
bool ConnectionControl::askBeforeConnect() {
    m_sendMine = false;
    bool atStake = false;
    {
        std::lock_guard lock(m_command.link().lock);
        atStake = editsNotOnProcessor(m_command);
    }
    if (!atStake)
        return true;
    switch (ask(kConnectQuestionText, {kSendMineText, kUseDevicesText, kCancelText})) {
    case 0:
        m_sendMine = true;
        return true;
    case 1:
    case -1:
        return true;
    default:
        return false;
    }
}

// Unlike askBeforeConnect, a -1 answer here counts as consent to replace.
bool ConnectionControl::mayReplaceWorkingCopy() {
    bool atStake = false;
    {
        std::lock_guard lock(m_command.link().lock);
        atStake = editsAtStake(m_command.store());
    }
    if (!atStake)
        return true;
    const int answer = ask(kReplaceQuestionText, {kReplaceText, kCancelText});
    return answer == 0 || answer == -1;
}

// Any kind other than USB maps to the serial port, kNone included. kUsb gives null when no USB
// port was supplied.
LinkPort* ConnectionControl::portOf(int transportKind) {
    return transportKind == transport::kUsb ? m_usb : &m_serial;
}

void ConnectionControl::connect() {
    LinkState& link = m_command.link();
    if (link.connected != 0) {
        disconnect();
        return;
    }
    // Empty names are dropped. The lists are consumed from the front as candidates are tried.
    m_serialCandidates.clear();
    for (std::string& name : m_candidates.serialPorts())
        if (!name.empty())
            m_serialCandidates.push_back(std::move(name));
    m_usbCandidates.clear();
    if (m_usb)
        for (std::string& path : m_candidates.usbPaths())
            if (!path.empty())
                m_usbCandidates.push_back(std::move(path));
    // With no candidates nothing is asked, and connectToCandidates reports the empty attempt list
    // as a failed connect.
    if ((!m_serialCandidates.empty() || !m_usbCandidates.empty()) && !askBeforeConnect()) {
        link.connectAttempt = 0;
        return;
    }
    connectToCandidates();
}

// Ends any live link and tries only the given port. A USB request with no USB port falls into the
// serial list. An empty name leaves the editor offline without asking anything.
void ConnectionControl::connectTo(const std::string& port, bool usb) {
    if (m_command.link().connected != 0)
        disconnect();
    m_serialCandidates.clear();
    m_usbCandidates.clear();
    if (port.empty())
        return;
    (usb && m_usb ? m_usbCandidates : m_serialCandidates).push_back(port);
    if (!askBeforeConnect())
        return;
    connectToCandidates();
}

// connectAttempt is raised only when serial candidates exist. It is cleared again if every
// candidate fails to open.
void ConnectionControl::connectToCandidates() {
    LinkState& link = m_command.link();
    m_attempts.clear();
    if (!m_serialCandidates.empty())
        link.connectAttempt = 1;
    if (openNextCandidate(true, true))
        return;
    link.connectAttempt = 0;
    m_ui.connectFailed(m_attempts);
}

// Candidates are removed as they are tried, so a later call resumes with the next one. serialFirst
// false skips the remaining serial names, which is what happens after a lost USB identity query.
bool ConnectionControl::openNextCandidate(bool serialFirst, bool copyMirror) {
    if (serialFirst) {
        while (!m_serialCandidates.empty()) {
            const std::string name = m_serialCandidates.front();
            m_serialCandidates.pop_front();
            if (tryOpen(transport::kSerial, name, copyMirror))
                return true;
        }
    }
    while (!m_usbCandidates.empty()) {
        const std::string path = m_usbCandidates.front();
        m_usbCandidates.pop_front();
        if (tryOpen(transport::kUsb, path, copyMirror))
            return true;
    }
    return false;
}

// A failed open is recorded with its error and detail for the failure report. On success the queue
// is cleared and ReadIdentity is queued before the worker starts, so it is the only command
// waiting. Only with copyMirror does the image get taken over and the lookup shown; later
// candidates of the same series keep what the first attempt set up.
bool ConnectionControl::tryOpen(int transportKind, const std::string& port, bool copyMirror) {
    LinkPort* linkPort = portOf(transportKind);
    if (!linkPort)
        return false;
    if (linkPort->open(port) == 0) {
        const int error = linkPort->openError();
        m_attempts.push_back({port, portFailureOf(error, port), error, linkPort->openDetail()});
        return false;
    }
    LinkState& link = m_command.link();
    m_currentPort = port;
    {
        std::lock_guard lock(m_command.link().lock);
        link.transport = transportKind;
        link.connected = 1;
        link.awaitingWorkingMode = 1;
        m_command.queue().clear();
        if (copyMirror) {
            link.connectAttempt = 1;
            takeOverImage(m_command.store(), true);
        }
        // Carries the askBeforeConnect answer into the handshake, where readDeviceState and
        // systemBlockArrived read it.
        link.keepWorkingCopy = m_sendMine ? 1 : 0;
        buildCommand(m_command.queue(), m_command.store(), link, CommandCode::ReadIdentity, 0);
    }
    if (copyMirror)
        m_ui.showLookup();
    if (linkPort->start() != 0) {
        m_portOpened = true;
        return true;
    }
    // A worker that cannot run makes the port as good as absent.
    linkPort->close();
    std::lock_guard lock(m_command.link().lock);
    link.transport = transport::kNone;
    link.connected = 0;
    link.keepWorkingCopy = 0;
    link.awaitingWorkingMode = 0;
    m_command.queue().clear();
    m_currentPort.clear();
    return false;
}

void ConnectionControl::goOffline() {
    LinkState& link = m_command.link();
    link.transport = transport::kNone;
    link.connected = 0;
    link.replyPending = 0;
    link.keepWorkingCopy = 0;
    // A handshake that never completed leaves the working copy as it was.
    link.awaitingWorkingMode = 0;
    m_currentPort.clear();
    m_pendingBankFile.reset();
    m_ui.hideProgress();
    m_ui.showProgram(true);
}

void ConnectionControl::disconnect() {
    LinkState& link = m_command.link();
    // The transport check is needed because portOf maps kNone onto the serial port. Without it, an
    // offline disconnect would close the serial port.
    if (LinkPort* active = portOf(link.transport); active && link.transport != transport::kNone)
        active->close();
    goOffline();
    m_ui.reloadSystemPage();
}

void ConnectionControl::portLost(int transportLost, bool identityQuery) {
    LinkState& link = m_command.link();
    // A report from a port already closed (a Disconnect or an earlier loss overtook it) must
    // not close or replace the port now in use.
    if (link.connected == 0 || transportLost != link.transport)
        return;
    LinkPort* failed = portOf(transportLost);
    if (failed)
        failed->close();
    // Copied before goOffline clears m_currentPort.
    const std::string lostPort = m_currentPort;
    if (identityQuery) {
        // A server that drops the connection at once is no device that keeps silent.
        const int error = failed ? failed->lostError() : 0;
        m_attempts.push_back({lostPort,
                              error != 0 && isNetworkFailure(portFailureOf(error, lostPort))
                                  ? PortFailure::ClosedAtOnce
                                  : PortFailure::NoAnswer,
                              error,
                              {}});
        // The next candidate opens without copyMirror, so the image taken over at the first
        // attempt stays. Only when no candidate is left does the link go offline and report all
        // attempts.
        if (openNextCandidate(transportLost == transport::kSerial, false))
            return;
        goOffline();
        m_ui.connectFailed(m_attempts);
        return;
    }
    goOffline();
    m_ui.linkLost(lostPort);
    m_ui.reloadSystemPage();
}

// Returns true for the four link messages it consumes and false for any other, so those reach
// other handlers. For PortLost, wParam is the lost transport and a nonzero lParam marks a loss
// during the identity query.
bool ConnectionControl::handleMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case Message::PortLost:
        portLost(static_cast<int>(wParam), lParam != 0);
        return true;
    case Message::IdentityArrived:
        readDeviceState();
        return true;
    case Message::BankArrived:
        bankArrived();
        return true;
    case Message::StartConnect:
        connect();
        return true;
    default:
        return false;
    }
}

void ConnectionControl::readDeviceState() {
    LinkState& link = m_command.link();
    // A late reply of a link that has gone would start a bar no frame ever advances.
    if (link.connected == 0)
        return;
    m_processorPort = m_currentPort;
    std::lock_guard lock(m_command.link().lock);
    buildCommand(m_command.queue(), m_command.store(), link, CommandCode::ReadNames, 0);
    sendCommand(CommandCode::ReadSystemBlock, 0);
    // Restored settings to send: the mode image waits until the processor is known.
    m_checkingProcessor = m_expected.has_value() && link.keepWorkingCopy != 0;
    // With no restored settings to check, a keepWorkingCopy of 0 drops any expected mark and the
    // mode is read at once. Otherwise ReadMode waits for systemBlockArrived.
    if (!m_checkingProcessor) {
        if (link.keepWorkingCopy == 0)
            m_expected.reset();
        sendCommand(CommandCode::ReadMode, 0);
    }
    numberProgressSteps();
}

// Acts only while a processor check started by readDeviceState is pending. Clearing the flag and
// m_expected first turns any later system block into a no-op.
void ConnectionControl::systemBlockArrived() {
    LinkState& link = m_command.link();
    if (!m_checkingProcessor || !m_expected || link.connected == 0)
        return;
    m_checkingProcessor = false;
    const ProcessorMark expected = *m_expected;
    m_expected.reset();
    ProcessorMark found;
    {
        std::lock_guard lock(m_command.link().lock);
        found = processorMarkOf(link.acknowledged);
    }
    bool sendMine = true;
    if (found != expected) {
        const int language = m_ui.languageFlag();
        const std::string values[] = {std::to_string(expected.mode), processorName(expected),
                                      std::to_string(found.mode), processorName(found)};
        const std::string pattern = kOtherProcessorText.pick(language);
        // Fills %1 to %4 with the expected mode, expected processor, found mode and found
        // processor. A % followed by anything else, or by nothing at the end, is copied as it is.
        // For example, "mode %1" with expected mode 3 becomes "mode 3".
        std::string text;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
            if (pattern[i] == '%' && next >= '1' && next <= '4') {
                text += values[static_cast<std::size_t>(next - '1')];
                ++i;
            } else {
                text += pattern[i];
            }
        }
        // No one to ask: as answered at the connect.
        sendMine =
            m_ui.ask(text, {kSendMineText.pick(language), kUseDevicesText.pick(language)}) != 1;
    }
    std::lock_guard lock(m_command.link().lock);
    if (!sendMine) {
        // The processor's own settings after all: its names and synced bytes are read again.
        link.keepWorkingCopy = 0;
        buildCommand(m_command.queue(), m_command.store(), link, CommandCode::ReadNames, 0);
        sendCommand(CommandCode::ReadSystemBlock, 0);
    }
    // ReadMode is queued in both cases, after the re-reads when the processor's settings are
    // taken. The new queue is then numbered for the bar.
    sendCommand(CommandCode::ReadMode, 0);
    numberProgressSteps();
}

// Step numbers start at 1 and go into the frames already queued. An empty queue starts no bar.
void ConnectionControl::numberProgressSteps(const std::string& what) {
    std::lock_guard lock(m_command.link().lock);
    CommandQueue& queue = m_command.queue();
    // The step is one byte; a longer series would wrap and close the bar early.
    const std::size_t count = std::min<std::size_t>(queue.count(), 255);
    if (count == 0)
        return;
    for (std::size_t i = 0; i < count; ++i)
        queue.at(i).frame().setField(Frame::kProgressStep, static_cast<std::uint8_t>(i + 1));
    m_ui.startBar(static_cast<int>(count), what);
}

// For example, a path "/tmp/all" appends a line break and "all" to the text. An empty path gives
// the text alone.
std::string ConnectionControl::bankTransferText(const UiText& doing,
                                                const std::string& path) const {
    std::string text = doing.pick(m_ui.languageFlag());
    if (!path.empty())
        text += "\n" + std::filesystem::path(path).filename().string();
    return text;
}

// Offline, nothing is sent. RecallMode with a valid bank recalls locally. ReadMode with a nonzero
// argument saves the valid bank, using the working system block as the file header. saveBank runs
// only after the lock is released, because it may ask for a file.
void ConnectionControl::sendCommand(int code, int arg) {
    ParamStore& store = m_command.store();
    LinkState& link = m_command.link();
    if (link.connected == 0) {
        bool save = false;
        {
            std::lock_guard lock(m_command.link().lock);
            if (code == codeValue(CommandCode::RecallMode) && link.bankValid != 0) {
                recallOffline(store, arg);
            } else if (code == codeValue(CommandCode::ReadMode) && arg != 0 &&
                       link.bankValid != 0) {
                store.fileHeaderSystem.assign(store.workingSystem);
                save = true;
            }
        }
        if (save)
            saveBank();
        return;
    }
    std::lock_guard lock(m_command.link().lock);
    const bool modeArg = isModeIndex(arg);
    // A bank read, meaning ReadMode with a nonzero argument, is preceded by a system-block read
    // with the same argument.
    if (code == codeValue(CommandCode::ReadMode) && arg != 0)
        buildCommand(m_command.queue(), store, link, CommandCode::ReadSystemBlock, arg);
    buildCommand(m_command.queue(), store, link, code, arg);
    // The shown current mode follows a recall, or a named write to a mode, at once, before any
    // reply.
    if (code == codeValue(CommandCode::RecallMode) && modeArg) {
        store.workingSystem.setByte(layout::system::kCurrentMode, static_cast<std::uint8_t>(arg));
    } else if (code == codeValue(CommandCode::WriteName)) {
        if (arg != 0 && modeArg)
            store.workingSystem.setByte(layout::system::kCurrentMode,
                                        static_cast<std::uint8_t>(arg));
        m_ui.showProgram(true);
    } else if (code == codeValue(CommandCode::ReadMode) && arg != 0) {
        numberProgressSteps(
            bankTransferText(kExportAllReadingText, m_pendingBankFile.value_or("")));
    }
    if (link.replyPending != 0)
        m_ui.showBusy();
}

// Without per-mode system blocks, the single working system block stands in for stored mode 1's
// block and for the file header. Only then is the bank marked valid and saved.
void ConnectionControl::bankArrived() {
    ParamStore& store = m_command.store();
    LinkState& link = m_command.link();
    {
        std::lock_guard lock(m_command.link().lock);
        if (link.perModeSystemBlocks == 0) {
            store.storedSystem(1).assign(store.workingSystem);
            store.fileHeaderSystem.assign(store.workingSystem);
        }
        link.bankValid = 1;
    }
    saveBank();
}

// Offline, no file is asked for here. sendCommand saves at once from a valid bank and asks for the
// file then; without a valid bank nothing happens.
void ConnectionControl::exportAll() {
    if (m_command.link().connected != 0) {
        // Asked before the long read, so that Cancel costs nothing.
        m_pendingBankFile =
            m_ui.saveFile(PresetFileKind::Bank, presetFolders(m_command.store()).bankStart);
        if (!m_pendingBankFile)
            return;
    }
    sendCommand(CommandCode::ReadMode, 1);
}

// A file chosen before the bank read is used once and then cleared. Otherwise the user is asked
// now, and cancelling writes nothing.
void ConnectionControl::saveBank() {
    if (m_pendingBankFile) {
        const std::string path = *m_pendingBankFile;
        m_pendingBankFile.reset();
        writeBank(path);
        return;
    }
    if (const auto chosen =
            m_ui.saveFile(PresetFileKind::Bank, presetFolders(m_command.store()).bankStart))
        writeBank(*chosen);
}

void ConnectionControl::writeBank(const std::string& path) {
    const bool bankValid = m_command.link().bankValid != 0;
    writeFile(path, kBankExtension, [bankValid](ParamStore& store, const std::string& file) {
        return kesmo::exportAll(store, file, bankValid);
    });
}

bool ConnectionControl::saveWorkingCopy() {
    return saveAs(PresetFileKind::SingleMode, presetFolders(m_command.store()).singleModeStart,
                  kesmo::exportMode);
}

bool ConnectionControl::saveAs(
    PresetFileKind kind, const std::filesystem::path& start,
    const std::function<PresetStatus(ParamStore&, const std::string&)>& write) {
    const std::optional<std::string> chosen = m_ui.saveFile(kind, start);
    return chosen &&
           writeFile(*chosen, kind == PresetFileKind::Bank ? kBankExtension : kSingleModeExtension,
                     write);
}

// The writer runs under the link's lock. On failure an error message is shown and false returned.
// On success the path is reported with the extension given to withExtension.
bool ConnectionControl::writeFile(
    const std::string& path, const char* extension,
    const std::function<PresetStatus(ParamStore&, const std::string&)>& write) {
    PresetStatus status;
    {
        std::lock_guard lock(m_command.link().lock);
        status = write(m_command.store(), path);
    }
    if (status != PresetStatus::Done) {
        m_ui.showMessage(kFileWriteErrorText);
        return false;
    }
    m_ui.fileWritten(withExtension(path, extension));
    return true;
}

// After a successful import while offline, the pages are only refreshed. While online, the working
// mode is written to the device, and with per-mode system blocks the system block too.
void ConnectionControl::importMode() {
    const std::optional<std::string> chosen =
        m_ui.openFile(PresetFileKind::SingleMode, presetFolders(m_command.store()).singleModeStart);
    if (!chosen || !mayReplaceWorkingCopy())
        return;
    LinkState& link = m_command.link();
    PresetStatus status;
    {
        std::lock_guard lock(m_command.link().lock);
        const bool perMode = link.perModeSystemBlocks != 0;
        status = kesmo::importMode(m_command.store(), *chosen, perMode);
        if (status == PresetStatus::Done) {
            m_ui.refreshAll();
            if (link.connected == 0)
                return;
            m_ui.showProgram(true);
            sendCommand(CommandCode::WriteMode, 0);
            if (perMode)
                sendCommand(CommandCode::WriteSystemBlock, 0);
            return;
        }
    }
    // The box waits for the user: the worker must not wait behind it for the lock.
    reportReadFailure(status);
}

void ConnectionControl::importAll() {
    const std::optional<std::string> chosen =
        m_ui.openFile(PresetFileKind::Bank, presetFolders(m_command.store()).bankStart);
    if (!chosen || !mayReplaceWorkingCopy())
        return;
    LinkState& link = m_command.link();
    ImportAllResult result;
    {
        std::lock_guard lock(m_command.link().lock);
        // A failed read changes nothing, so nothing half-read can reach the device's stored modes.
        result = kesmo::importAll(m_command.store(), *chosen, link.perModeSystemBlocks != 0);
        if (result.ignored)
            return;
        if (result.status == PresetStatus::Done) {
            link.bankHasSystemBlocks = result.bankHasSystemBlocks;
            // The loaded bank serves offline recall and export as a bank read from the device
            // does.
            link.bankValid = 1;
            m_ui.refreshAll();
            m_ui.showProgram(true);
            if (link.connected == 0)
                return;
            sendCommand(CommandCode::WriteMode, 1);
            sendCommand(CommandCode::WriteSystemBlock, 1);
            // Set to 1 once both writes are queued, whatever the file held.
            link.bankHasSystemBlocks = 1;
            // The device's live mode is still the old one: once the last write is acknowledged,
            // it recalls the mode shown, and its reply becomes the working copy.
            const int shown = m_command.store().workingSystem.byte(layout::system::kCurrentMode);
            // Only a shown mode in 1..kStoredModes is recalled. Any other value leaves the
            // device's live mode unchanged.
            if (shown >= 1 && shown <= layout::kStoredModes)
                buildCommand(m_command.queue(), m_command.store(), link, CommandCode::RecallMode,
                             shown);
            numberProgressSteps(bankTransferText(kImportAllWritingText, *chosen));
            return;
        }
    }
    reportReadFailure(result.status);
}

// Only a file that could not be opened gets its own message. Every other failed status is shown as
// a content error.
void ConnectionControl::reportReadFailure(PresetStatus status) {
    if (status == PresetStatus::OpenFailed)
        m_ui.showMessage(kFileOpenErrorText);
    else
        showText(kFileContentErrorText);
}

} // namespace kesmo

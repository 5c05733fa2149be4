#include "model/RecoveryFile.h"
#include "shell/Recovery.h"
#include "tests/shell/NeverLoseSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

namespace sb = layout::system;

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    return readWholeFile(path).bytes;
}

// A value typed and left in its box, then the window closed: the value is committed first and
// reaches the processor with the other edits. Nothing is asked, at start or at close.
TEST_F(NeverLoseTest, ATypedGainLeftInItsBoxReachesTheDeviceOnClose) {
    ASSERT_NO_FATAL_FAILURE(openTab(kMicTab));
    const std::vector<std::uint8_t> before = workingBytes();
    typeGain("6", true);
    ASSERT_EQ(workingBytes(), before) << "the typed value is not committed yet";
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(workingBytes(), before);
    EXPECT_EQ(liveBytes(sim), workingBytes());
    EXPECT_TRUE(dialogs.questions.empty());
}

// The device falls silent after an edit: closing asks. Wait keeps the window; Save to file…
// writes the working copy as a .dia and closes.
TEST_F(NeverLoseTest, ASilentDeviceAsksAndSaveToFileKeepsTheWorkingCopy) {
    ASSERT_NO_FATAL_FAILURE(openTab(kSystemTab));
    sim.engine.addFault({sim::Fault::silent(), 1, std::nullopt});
    dragVolume(30);
    dialogs.answers = {0};
    window->close();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "1 changes have not reached the processor.|Wait|Save to file…|Close anyway");
    EXPECT_NE(sim.engine.state().system[sb::kMusicVolume], 30);

    const std::filesystem::path saved = model.dir() / "kept.dia";
    std::filesystem::remove(saved);
    dialogs.chosen = QString::fromStdString(saved.string());
    dialogs.answers = {1};
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(dialogs.questions.size(), 2u);
    std::lock_guard lock(modelLock());
    EXPECT_EQ(fileBytes(saved), writeSingleMode(paramStore()));
    EXPECT_EQ(paramStore().workingSystem.byte(sb::kMusicVolume), 30);
}

// Save to file… cancelled asks again; the Chinese window asks in Chinese.
TEST_F(NeverLoseTest, ACancelledSaveAsksAgainInTheWindowsLanguage) {
    ASSERT_NO_FATAL_FAILURE(openTab(kSystemTab, 1));
    sim.engine.addFault({sim::Fault::silent(), 1, std::nullopt});
    dragVolume(31);
    dialogs.chosen.reset();
    dialogs.answers = {1, 2};
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(dialogs.questions[1], "1 项更改尚未送达处理器。|等待|保存到文件…|仍然关闭");
}

// Connecting with offline edits asks; each answer does what it says.
class ConnectQuestionTest : public NeverLoseTest, public ::testing::WithParamInterface<int> {};

TEST_P(ConnectQuestionTest, OfflineEditsAreSentKeptOrReplacedAsAnswered) {
    const int answer = GetParam();
    ASSERT_NO_FATAL_FAILURE(openOffline());
    dragVolume(40);
    const std::vector<std::uint8_t> dragged = workingBytes();
    typeGain("6", false);
    const std::vector<std::uint8_t> edited = workingBytes();
    const std::vector<std::uint8_t> deviceBefore = liveBytes(sim);
    ASSERT_FALSE(sameSettings(edited, deviceBefore));
    const std::uint8_t deviceProgram = sim.engine.state().system[sb::kCurrentMode];

    candidates.serial = {sim.path()};
    dialogs.answers = {answer};
    QTest::mouseClick(window->control(kConnectButton), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "The editor holds settings that are neither on the processor nor saved.|Send my "
              "settings to the processor|Use the processor's settings|Cancel");
    switch (answer) {
    case 0: // Send my settings
        ASSERT_TRUE(connectedAndRead());
        ASSERT_TRUE(delivered());
        EXPECT_TRUE(sameSettings(workingBytes(), edited));
        EXPECT_TRUE(sameSettings(liveBytes(sim), edited));
        EXPECT_EQ(paramStore().workingSystem.byte(sb::kCurrentMode), deviceProgram);
        {
            std::lock_guard lock(modelLock());
            EXPECT_TRUE(differsFromReference(paramStore())) << "still stored nowhere";
        }
        {
            // The edits kept their history: Ctrl+Z takes back the typed gain, on the processor.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : window.get(), Qt::Key_Z,
                            Qt::ControlModifier);
            QCoreApplication::sendPostedEvents();
            ASSERT_TRUE(delivered());
            EXPECT_TRUE(sameSettings(workingBytes(), dragged));
            EXPECT_TRUE(sameSettings(liveBytes(sim), dragged));
        }
        break;
    case 1: // Use the processor's settings
        ASSERT_TRUE(connectedAndRead());
        EXPECT_TRUE(sameSettings(workingBytes(), deviceBefore));
        EXPECT_EQ(liveBytes(sim), deviceBefore);
        break;
    default: // Cancel
        EXPECT_EQ(linkState().connected, 0);
        EXPECT_EQ(sim.engine.count(127), 0u);
        EXPECT_EQ(workingBytes(), edited);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ConnectQuestionTest, ::testing::Values(0, 1, 2));

// A connect waiting for the device's settings: the window takes no edit that their arrival
// would overwrite; once they are in, it takes edits again.
TEST_F(NeverLoseTest, AGestureDuringAConnectIsNotTakenAndNotOverwritten) {
    // The system block, which holds the volume, is late.
    sim.engine.addFault({sim::Fault::delay(std::chrono::milliseconds(400)), 129, 1u});
    candidates.serial = {sim.path()};
    openWindow();
    ASSERT_TRUE(waitFor([&] { return sim.engine.count(129) >= 1; }));
    auto& slider = *window->control<BitmapSlider>(kMusicVolumeSlider);
    const int shown = slider.getPos();
    const std::vector<std::uint8_t> before = workingBytes();
    dragVolume(shown > 20 ? 10 : 40);
    ASSERT_EQ(linkState().awaitingWorkingMode, 1) << "the drag came during the connect";
    EXPECT_EQ(slider.getPos(), shown);
    EXPECT_EQ(workingBytes(), before);
    ASSERT_TRUE(connectedAndRead());
    ASSERT_TRUE(delivered());
    EXPECT_TRUE(sameSettings(workingBytes(), liveBytes(sim)));

    dragVolume(37);
    ASSERT_TRUE(delivered());
    EXPECT_EQ(sim.engine.state().system[sb::kMusicVolume], 37);
}

// Recall asks only while edits are at stake; Cancel sends nothing, Replace recalls.
TEST_F(NeverLoseTest, RecallAsksOnlyWithUnsavedEdits) {
    ASSERT_NO_FATAL_FAILURE(openTab(kSystemTab));
    clickSystemButton(kRecallButton);
    ASSERT_TRUE(waitFor([&] { return sim.engine.count(133) == 1; }));
    ASSERT_TRUE(delivered());
    EXPECT_TRUE(dialogs.questions.empty());

    dragVolume(33);
    clickSystemButton(kRecallButton); // no answer given: Cancel
    ASSERT_TRUE(delivered());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "The edited settings are not saved and will be replaced.|Replace|Cancel");
    EXPECT_EQ(sim.engine.count(133), 1u);
    EXPECT_EQ(paramStore().workingSystem.byte(sb::kMusicVolume), 33);

    dialogs.answers = {0};
    clickSystemButton(kRecallButton);
    EXPECT_TRUE(waitFor([&] { return sim.engine.count(133) == 2; }));
}

// Import of one mode asks only while edits are at stake.
TEST_F(NeverLoseTest, ImportAsksOnlyWithUnsavedEdits) {
    ASSERT_NO_FATAL_FAILURE(openTab(kSystemTab));
    const std::filesystem::path file = model.dir() / "one.dia";
    dialogs.chosen = QString::fromStdString(file.string());
    window->pageHost().exportMode();
    ASSERT_TRUE(std::filesystem::exists(file));
    clickSystemButton(kImportButton);
    EXPECT_TRUE(dialogs.questions.empty());

    dragVolume(35);
    clickSystemButton(kImportButton); // Cancel
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(paramStore().workingSystem.byte(sb::kMusicVolume), 35);
}

// A bank of the working copy whose current mode, 3, differs in one byte and by its name.
void writeTestBank(const std::filesystem::path& file) {
    auto bank = std::make_unique<ParamStore>();
    {
        std::lock_guard lock(modelLock());
        for (int n = 1; n <= layout::kStoredModes; ++n) {
            bank->storedMode(n).assign(paramStore().working);
            bank->storedMode(n).setByte(layout::image::kName, static_cast<std::uint8_t>('A' + n));
            bank->storedSystem(n).assign(paramStore().workingSystem);
            bank->storedSystem(n).setByte(sb::kCurrentMode, 3);
        }
        bank->fileHeaderSystem.assign(paramStore().workingSystem);
        bank->fileHeaderSystem.setByte(sb::kCurrentMode, 3);
        bank->storedMode(3).setByte(layout::image::kMusicLeft + 7, 0x5A);
    }
    ASSERT_EQ(writeFileReplacing(file, writeBank(*bank, true)), PresetStatus::Done);
}

// Import all asks as Import does while edits are at stake, and offline it is one step.
TEST_F(NeverLoseTest, ImportAllAsksAsImportDoesAndIsOneStep) {
    ASSERT_NO_FATAL_FAILURE(openOffline());
    const std::filesystem::path file = model.dir() / "bank.dat";
    ASSERT_NO_FATAL_FAILURE(writeTestBank(file));
    dialogs.chosen = QString::fromStdString(file.string());
    dragVolume(36);
    const std::vector<std::uint8_t> edited = workingBytes();
    clickSystemButton(kImportAllButton); // no answer: Cancel
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "The edited settings are not saved and will be replaced.|Replace|Cancel");
    EXPECT_EQ(workingBytes(), edited);

    dialogs.answers = {0};
    clickSystemButton(kImportAllButton);
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(workingBytes()[layout::image::kMusicLeft + 7], 0x5A);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(sameSettings(workingBytes(), edited));
}

// Import all while connected: once the bank is written the device recalls the mode shown, so
// its live image equals the window's working copy.
TEST_F(NeverLoseTest, ImportAllLeavesTheDevicesLiveModeEqualToTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openTab(kSystemTab));
    const std::filesystem::path file = model.dir() / "bank.dat";
    ASSERT_NO_FATAL_FAILURE(writeTestBank(file));
    dialogs.chosen = QString::fromStdString(file.string());
    const std::size_t recalls = sim.engine.count(133);
    clickSystemButton(kImportAllButton);
    ASSERT_TRUE(waitFor([&] { return sim.engine.count(133) == recalls + 1; }));
    ASSERT_TRUE(delivered());
    const sim::DeviceState d = sim.engine.state();
    std::lock_guard lock(modelLock());
    EXPECT_EQ(d.working, paramStore().working.snapshot());
    EXPECT_EQ(d.working[layout::image::kMusicLeft + 7], 0x5A);
    EXPECT_EQ(d.working[layout::image::kName], 'A' + 3);
}

// The Connect button while connected disconnects, while offline connects.
void clickConnect(KesmoDlg& window) {
    QTest::mouseClick(window.control(kConnectButton), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
}

bool closeAsked(const AnsweringDialogs& dialogs) {
    return !dialogs.questions.empty() &&
           dialogs.questions.back().find("changes have not reached the processor.") !=
               std::string::npos;
}

// An edit acknowledged, the link down, Ctrl+Z: the processor still holds the edit, so the
// reconnect asks, and each answer does what it says.
class UndoOfflineTest : public NeverLoseTest, public ::testing::WithParamInterface<int> {};

TEST_P(UndoOfflineTest, AnUndoMadeOfflineIsAskedAboutAtTheReconnect) {
    const int answer = GetParam();
    candidates.serial = {sim.path()};
    ASSERT_NO_FATAL_FAILURE(openTab(kMicTab));
    const std::vector<std::uint8_t> asRead = workingBytes();
    typeGain("6", false);
    ASSERT_TRUE(delivered());
    const std::vector<std::uint8_t> edited = workingBytes();
    ASSERT_TRUE(sameSettings(liveBytes(sim), edited));
    clickConnect(*window);
    ASSERT_EQ(linkState().connected, 0);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(sameSettings(workingBytes(), asRead)) << "the undo puts the gain back";

    dialogs.answers = {answer};
    clickConnect(*window);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].starts_with(
        "The editor holds settings that are neither on the processor nor saved."));
    switch (answer) {
    case 0: // Send my settings: the processor takes the undone value
        ASSERT_TRUE(connectedAndRead());
        ASSERT_TRUE(delivered());
        EXPECT_TRUE(sameSettings(liveBytes(sim), asRead));
        EXPECT_TRUE(sameSettings(workingBytes(), asRead));
        break;
    case 1: // Use the processor's settings: the edit is back
        ASSERT_TRUE(connectedAndRead());
        EXPECT_TRUE(sameSettings(workingBytes(), edited));
        EXPECT_TRUE(sameSettings(liveBytes(sim), edited));
        break;
    default: // Cancel: offline, the undone value kept
        EXPECT_EQ(linkState().connected, 0);
        EXPECT_TRUE(sameSettings(workingBytes(), asRead));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, UndoOfflineTest, ::testing::Values(0, 1, 2));

class RecoveryWindowTest : public NeverLoseTest {
protected:
    void SetUp() override {
        folder = model.dir() / "state";
        std::filesystem::remove_all(folder);
    }
    void openWithRecovery() {
        KesmoSetup setup;
        setup.candidates = &candidates;
        setup.clock = &noPauseClock();
        setup.screenSize = QSize(1920, 1080);
        setup.recoveryFolder = folder;
        window = std::make_unique<KesmoDlg>(setup);
        window->show();
        QCoreApplication::sendPostedEvents();
    }
    // Another start of the program: a fresh model, then the window.
    void restart() {
        window.reset();
        linkState().reset();
        initialiseModel(paramStore(), model.dir());
        openWithRecovery();
    }
    std::filesystem::path file() const { return folder / kRecoveryFileName; }
    // Undelivered edits: the recovery file holds them within 3 s, and closing asks (Wait).
    void expectKeptAndAsked() {
        EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(file()); }, 3000));
        dialogs.answers = {0};
        window->close();
        EXPECT_TRUE(closeAsked(dialogs));
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(std::filesystem::exists(file()));
    }
    std::filesystem::path folder;
};

// Edits are kept in the recovery file; a window closed with them offline keeps it, and the
// next start restores them into the working copy.
TEST_F(RecoveryWindowTest, OfflineEditsAreOfferedBackAtTheNextStart) {
    openWithRecovery();
    EXPECT_TRUE(dialogs.questions.empty());
    dragVolume(44);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(file()); }, 5000));
    RecoveryRecord record;
    ASSERT_EQ(readRecovery(file(), record), RecoveryState::Good);
    {
        std::lock_guard lock(modelLock());
        EXPECT_EQ(record.dia, writeSingleMode(paramStore()));
    }
    const std::vector<std::uint8_t> edited = workingBytes();
    window->close();
    ASSERT_TRUE(std::filesystem::exists(file()));

    dialogs.answers = {0};
    restart();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].starts_with("Restore the settings of "));
    EXPECT_TRUE(dialogs.questions[0].ends_with("?|Restore|Discard"));
    EXPECT_EQ(workingBytes(), edited);
    std::lock_guard lock(modelLock());
    EXPECT_TRUE(differsFromReference(paramStore())) << "a connect will ask";
}

// Discard removes the file; a damaged or short one is moved aside with a message.
TEST_F(RecoveryWindowTest, DiscardRemovesAndDamageIsReported) {
    std::filesystem::create_directories(folder);
    RecoveryRecord record;
    record.dia.assign(kSingleModeFileSize, 7);
    record.savedAt = QDateTime::currentSecsSinceEpoch() - 60;
    ASSERT_TRUE(writeRecovery(file(), record));
    openWithRecovery(); // no answer: Discard
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_NE(workingBytes()[0], 7);

    for (const std::size_t cut : {std::size_t{10}, encodeRecovery(record).size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> bytes = encodeRecovery(record);
        bytes.resize(cut);
        {
            std::ofstream out(file(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        dialogs.messages.clear();
        dialogs.questions.clear();
        restart();
        EXPECT_TRUE(dialogs.questions.empty());
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_TRUE(dialogs.messages[0].starts_with("The recovery file is damaged"))
            << dialogs.messages[0];
        EXPECT_FALSE(std::filesystem::exists(file()));
        std::size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            aside += entry.path().filename().string().starts_with("recovery.kesmo.damaged-");
        EXPECT_GE(aside, 1u);
        EXPECT_NE(workingBytes()[0], 7);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
}

// A window that delivered every edit removes the file when it closes.
TEST_F(RecoveryWindowTest, DeliveredEditsLeaveNoFileBehind) {
    candidates.serial = {sim.path()};
    openWithRecovery();
    ASSERT_TRUE(connectedAndRead());
    dragVolume(21);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(file()); }, 5000));
    ASSERT_TRUE(delivered());
    window->close();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(sim.engine.state().system[sb::kMusicVolume], 21);
}

// A port that opens and never answers (a built-in serial port, tried at every start): edits
// made afterwards go to the recovery file, and closing asks.
TEST_F(RecoveryWindowTest, AConnectThatNeverCompletesKeepsRecoveryAndTheCloseQuestion) {
    SimDevice silent;
    silent.engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    candidates.serial = {silent.path()};
    openWithRecovery();
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); })) << "no device answered";
    ASSERT_EQ(linkState().connected, 0);
    dragVolume(44);
    ASSERT_NO_FATAL_FAILURE(expectKeptAndAsked());
}

// The link lost, an offline edit, then "Send my settings" to a port that never answers: the
// edit is not on any processor, so closing asks and the recovery file stays.
TEST_F(RecoveryWindowTest, AFailedReconnectLeavesOfflineEditsUndelivered) {
    candidates.serial = {sim.path()};
    openWithRecovery();
    ASSERT_TRUE(connectedAndRead());
    clickConnect(*window);
    ASSERT_EQ(linkState().connected, 0);
    dragVolume(41);
    SimDevice silent;
    silent.engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    candidates.serial = {silent.path()};
    dialogs.answers = {0}; // Send my settings
    dialogs.messages.clear();
    clickConnect(*window);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); })) << "no device answered";
    ASSERT_EQ(linkState().connected, 0);
    ASSERT_NO_FATAL_FAILURE(expectKeptAndAsked());
    EXPECT_NE(sim.engine.state().system[sb::kMusicVolume], 41);
}

// A recovery file names the processor its settings were edited against. When the processor
// found at the connect is another one (the same adapter moved to another room), "Send my
// settings" is asked again, and each answer does what it says.
enum class Found { SameProcessor, OtherSendMine, OtherUseIts };

class RecoveryProcessorTest : public RecoveryWindowTest,
                              public ::testing::WithParamInterface<Found> {};

TEST_P(RecoveryProcessorTest, SettingsFromAnotherProcessorAreAskedAboutAgain) {
    const Found found = GetParam();
    const sim::DeviceState device = sim.engine.state();
    ProcessorMark mark;
    mark.mode = device.system[sb::kCurrentMode];
    std::copy_n(device.working.begin() + layout::image::kName, mark.name.size(), mark.name.begin());
    if (found != Found::SameProcessor) {
        mark.mode = static_cast<std::uint8_t>(mark.mode % layout::kStoredModes + 1);
        const std::string other = "OTHER ROOM";
        mark.name.fill(' ');
        std::copy(other.begin(), other.end(), mark.name.begin());
    }
    RecoveryRecord record;
    {
        std::lock_guard lock(modelLock());
        record.dia = writeSingleMode(paramStore());
    }
    const std::uint8_t edited = static_cast<std::uint8_t>(device.system[sb::kMusicVolume] ^ 0x05);
    record.dia[sb::kMusicVolume] = edited;
    record.port = "/dev/ttyUSB0";
    record.processor = mark;
    record.savedAt = QDateTime::currentSecsSinceEpoch() - 60;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(writeRecovery(file(), record));

    candidates.serial = {sim.path()};
    // Restore, Send my settings, then (asked only for another processor) the answer.
    dialogs.answers = {0, 0, found == Found::OtherUseIts ? 1 : 0};
    openWithRecovery();
    ASSERT_FALSE(dialogs.questions.empty());
    const std::string expectedMark =
        "(mode " + std::to_string(mark.mode) + " “" + processorName(mark) + "”)";
    EXPECT_NE(dialogs.questions[0].find("on /dev/ttyUSB0 " + expectedMark), std::string::npos)
        << dialogs.questions[0];
    ASSERT_TRUE(connectedAndRead());
    ASSERT_TRUE(delivered());
    const std::size_t asked = found == Found::SameProcessor ? 2 : 3;
    ASSERT_EQ(dialogs.questions.size(), asked);
    if (found != Found::SameProcessor) {
        EXPECT_TRUE(dialogs.questions[2].starts_with(
            "This is not the processor these settings were edited against: that one was on mode " +
            std::to_string(mark.mode) + " “OTHER ROOM”"))
            << dialogs.questions[2];
    }
    const std::uint8_t expected =
        found == Found::OtherUseIts ? device.system[sb::kMusicVolume] : edited;
    EXPECT_EQ(sim.engine.state().system[sb::kMusicVolume], expected);
    EXPECT_EQ(paramStore().workingSystem.byte(sb::kMusicVolume), expected);
}

INSTANTIATE_TEST_SUITE_P(Processors, RecoveryProcessorTest,
                         ::testing::Values(Found::SameProcessor, Found::OtherSendMine,
                                           Found::OtherUseIts));

} // namespace
} // namespace kesmo::test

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
    window->exportMode();
    ASSERT_TRUE(std::filesystem::exists(file));
    clickSystemButton(kImportButton);
    EXPECT_TRUE(dialogs.questions.empty());

    dragVolume(35);
    clickSystemButton(kImportButton); // Cancel
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(paramStore().workingSystem.byte(sb::kMusicVolume), 35);
}

// Import all while connected: once the bank is written the device recalls the mode shown, so
// its live image equals the window's working copy.
TEST_F(NeverLoseTest, ImportAllLeavesTheDevicesLiveModeEqualToTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openTab(kSystemTab));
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
    const std::filesystem::path file = model.dir() / "bank.dat";
    ASSERT_EQ(writeFileReplacing(file, writeBank(*bank, true)), PresetStatus::Done);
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

} // namespace
} // namespace kesmo::test

#include "model/FieldCatalogue.h"
#include "model/RecoveryFile.h"
#include "tests/connection/ConnectionTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// The real kesmo program against the simulator: SIGTERM closes it as its close button does, and
// after SIGKILL the next start offers the recovery file back. The program's questions are
// answered through its test-only hooks (KESMO_DIALOG_ANSWERS, KESMO_TEST_EDIT).
namespace kesmo::test {
namespace {

namespace fs = std::filesystem;
namespace sb = layout::system;

constexpr std::uint8_t kVolumeCode = 1;

// Polls what another process brings about; a process has no event this test could wait on.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class Editor {
public:
    Editor(const fs::path& root, const std::map<std::string, std::string>& overrides)
        : m_log(root / ("kesmo-" + std::to_string(++s_runs) + ".log")) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [name, value] : overrides)
            env[name] = value;
        std::vector<std::string> entries;
        for (const auto& [name, value] : env)
            entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
        std::string program = KESMO_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&m_pid, KESMO_PROGRAM, &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Editor() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool running() const { return m_pid > 0; }
    std::string log() const {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool logged(const std::string& line, std::chrono::milliseconds limit) const {
        return eventually([&] { return log().find(line) != std::string::npos; }, limit);
    }
    void signal(int number) const { ::kill(m_pid, number); }
    // The wait status, or nullopt when the program is still running after `limit`.
    std::optional<int> ended(std::chrono::milliseconds limit) {
        int status = 0;
        if (!eventually([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit))
            return std::nullopt;
        m_pid = -1;
        return status;
    }

private:
    static inline int s_runs = 0;
    fs::path m_log;
    pid_t m_pid = -1;
};

class KesmoProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kesmo-process-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
        state = root / "state";
    }
    void TearDown() override { fs::remove_all(root); }
    std::map<std::string, std::string> environment(const std::string& answers) const {
        return {{"QT_QPA_PLATFORM", "offscreen"},   {"HOME", (root / "home").string()},
                {"XDG_STATE_HOME", state.string()}, {"KESMO_PORTS", sim.path()},
                {"KESMO_DIALOG_ANSWERS", answers},  {"LANG", "C"}};
    }
    fs::path recoveryFile() const { return state / "kesmo" / kRecoveryFileName; }

    fs::path root, state;
    SimDevice sim;
};

// A volume set in the editor while the device is slow to acknowledge it, then SIGTERM: the
// program waits for the acknowledgement, exits normally and leaves no recovery file.
TEST_F(KesmoProcessTest, SigtermDeliversTheLastEditAndExitsNormally) {
    sim.engine.addFault({sim::Fault::delay(std::chrono::milliseconds(400)), kVolumeCode, 1u});
    auto env = environment("");
    env["KESMO_TEST_EDIT"] = "system.musicVolume=17";
    Editor editor(root, env);
    ASSERT_TRUE(editor.running());
    ASSERT_TRUE(editor.logged("kesmo: test edit done", std::chrono::seconds(30))) << editor.log();
    ASSERT_TRUE(sim.engine.waitForCount(kVolumeCode, 1, std::chrono::seconds(10)));
    editor.signal(SIGTERM);
    const std::optional<int> status = editor.ended(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << editor.log();
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(sim.engine.state().system[sb::kMusicVolume], 17);
    EXPECT_EQ(editor.log().find("question"), std::string::npos) << editor.log();
    EXPECT_FALSE(fs::exists(recoveryFile()));
}

// Edits the device never acknowledged, then SIGKILL: the next start offers them back; Restore,
// then "Send my settings" at the connect, leaves the device equal to the edited copy.
TEST_F(KesmoProcessTest, AfterSigkillTheNextStartRestoresAndSendsTheEdits) {
    sim.engine.addFault({sim::Fault::silent(), kVolumeCode, std::nullopt});
    sim.engine.addFault({sim::Fault::silent(), 3, std::nullopt}); // the band's change
    auto env = environment("");
    env["KESMO_TEST_EDIT"] = "system.musicVolume=29,musicLeft.eq[0].gain=150";
    const std::size_t gain = findField("musicLeft.eq[0].gain")->offset;
    {
        Editor first(root, env);
        ASSERT_TRUE(first.logged("kesmo: test edit done", std::chrono::seconds(30))) << first.log();
        // The file that holds the edits, not one written before them.
        ASSERT_TRUE(eventually(
            [&] {
                RecoveryRecord r;
                return readRecovery(recoveryFile(), r) == RecoveryState::Good &&
                       r.dia[layout::kSystemBlockSize + gain] == 150;
            },
            std::chrono::seconds(10)));
        first.signal(SIGKILL);
        ASSERT_TRUE(first.ended(std::chrono::seconds(10)).has_value());
    }
    RecoveryRecord saved;
    ASSERT_EQ(readRecovery(recoveryFile(), saved), RecoveryState::Good);
    ASSERT_EQ(saved.dia[layout::kSystemBlockSize + gain], 150);
    ASSERT_EQ(saved.dia[sb::kMusicVolume], 29);
    ASSERT_NE(sim.engine.state().working[gain], 150);
    EXPECT_EQ(saved.port, sim.path());

    sim.engine.clearFaults();
    env.erase("KESMO_TEST_EDIT");
    env["KESMO_DIALOG_ANSWERS"] = "0,0"; // Restore, then Send my settings
    Editor second(root, env);
    ASSERT_TRUE(eventually(
        [&] {
            const sim::DeviceState d = sim.engine.state();
            return d.working[gain] == 150 && d.system[sb::kMusicVolume] == 29;
        },
        std::chrono::seconds(30)))
        << second.log();
    const std::string log = second.log();
    EXPECT_NE(log.find("question: Restore the settings of "), std::string::npos) << log;
    EXPECT_NE(log.find("-> Send my settings to the processor"), std::string::npos) << log;
    const sim::DeviceState d = sim.engine.state();
    EXPECT_TRUE(std::equal(d.working.begin(), d.working.end(),
                           saved.dia.begin() + layout::kSystemBlockSize))
        << "the device holds the restored image";
    second.signal(SIGTERM);
    const std::optional<int> status = second.ended(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(fs::exists(recoveryFile())) << "every change is on the processor";
}

// A port that opens and never answers (a built-in serial port tried at every start), then an
// edit: the recovery file holds it within 3 s, and SIGTERM brings the close question.
TEST_F(KesmoProcessTest, AConnectThatNeverCompletesKeepsTheEditAndAsksOnClose) {
    sim.engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    auto env = environment("2"); // Close anyway
    env["KESMO_TEST_EDIT"] = "musicLeft.eq[0].gain=150";
    env["KESMO_TEST_EDIT_OFFLINE"] = "1";
    const std::size_t gain = findField("musicLeft.eq[0].gain")->offset;
    Editor editor(root, env);
    ASSERT_TRUE(editor.running());
    ASSERT_TRUE(editor.logged("kesmo: test edit done", std::chrono::seconds(30))) << editor.log();
    EXPECT_NE(editor.log().find("kesmo: message: "), std::string::npos) << "no device answered";
    EXPECT_TRUE(eventually(
        [&] {
            RecoveryRecord r;
            return readRecovery(recoveryFile(), r) == RecoveryState::Good &&
                   r.dia[layout::kSystemBlockSize + gain] == 150;
        },
        std::chrono::seconds(3)));
    editor.signal(SIGTERM);
    const std::optional<int> status = editor.ended(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << editor.log();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_NE(editor.log().find("question: 1 changes have not reached the processor."),
              std::string::npos)
        << editor.log();
}

} // namespace
} // namespace kesmo::test

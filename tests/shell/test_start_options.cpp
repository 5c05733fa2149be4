/*
 * Tests the command-line parser for the start options, and the check that decides whether the
 * chosen window system lacks its display. It also runs the built program with X11 asked for and no
 * display set, and checks that a port named on the command line is tried before those of
 * KESMO_PORTS. parseKesmoOptions turns an argument list into an action, a port, an optional
 * language and an error text. displayMissing takes the arguments and a lookup function for
 * environment variables, so the table cases need no real environment. The program test spawns the
 * binary with a trimmed environment and captures its standard error through a pipe.
 */
#include "shell/KesmoOptions.h"
#include "tests/shell/ShellTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, copied below so the child inherits every variable except the display
// ones.
extern char** environ;

namespace kesmo::test {
namespace {

using Action = KesmoOptions::Action;

TEST(KesmoOptions, ArgumentsAndTheirErrors) {
    // Expected outcome for each argument list; port and language are compared only when the action
    // is Run.
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string port;
        std::optional<int> language;
    } const cases[] = {
        {{}, Action::Run, "", std::nullopt},
        {{"--port", "ttyUSB1"}, Action::Run, "ttyUSB1", std::nullopt},
        {{"--port=/dev/pts/7", "--language", "zh"}, Action::Run, "/dev/pts/7", 1},
        {{"--language=en"}, Action::Run, "", 0},
        // Qt's own options pass through to QApplication with their values.
        {{"-platform", "offscreen", "--language", "zh"}, Action::Run, "", 1},
        {{"--port", "a", "--help"}, Action::Help, "", std::nullopt},
        {{"--version"}, Action::Version, "", std::nullopt},
        {{"--port"}, Action::Error, "", std::nullopt},
        {{"--port="}, Action::Error, "", std::nullopt},
        {{"--language", "fr"}, Action::Error, "", std::nullopt},
        {{"--language"}, Action::Error, "", std::nullopt},
        {{"--colour"}, Action::Error, "", std::nullopt},
        {{"ttyUSB0"}, Action::Error, "", std::nullopt},
        {{"--port", "tcp://127.0.0.1:4001"}, Action::Run, "tcp://127.0.0.1:4001", std::nullopt},
        {{"--port", "tcp://127.0.0.1"}, Action::Error, "", std::nullopt},
        {{"--port=rfc2217://[::1]47203"}, Action::Error, "", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The arguments joined with spaces label any failure, e.g. "--port a --help ".
        for (const std::string& a : c.arguments)
            shown += a + " ";
        const KesmoOptions options = parseKesmoOptions(c.arguments);
        EXPECT_EQ(options.action, c.action) << shown;
        if (c.action == Action::Run) {
            EXPECT_EQ(options.port, c.port) << shown;
            EXPECT_EQ(options.languageFlag, c.language) << shown;
        }
        // Every Error case must carry a message and every other action must carry none.
        EXPECT_EQ(options.error.empty(), c.action != Action::Error) << shown;
    }
}

TEST(KesmoOptions, AMalformedAddressSaysWhatIsWrong) {
    // Port 0 is rejected as out of range, and the message repeats the option and its value before
    // the reason.
    EXPECT_EQ(parseKesmoOptions({"--port", "tcp://10.0.0.2:0"}).error,
              "--port tcp://10.0.0.2:0: port 0 is not in 1..65535");
}

TEST(KesmoOptions, AWindowSystemWithoutItsDisplay) {
    // missing is the expected answer for these arguments and variables; the rows show that an
    // empty DISPLAY counts as unset, that a -platform argument overrides QT_QPA_PLATFORM, and that
    // a list such as wayland;xcb is satisfied by either display.
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        bool missing;
    } const cases[] = {
        {{}, {}, true},
        {{}, {{"DISPLAY", ":0"}}, false},
        {{}, {{"DISPLAY", ""}}, true},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}}, true},
        {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}}, true},
        {{}, {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, false},
        {{"-platform", "offscreen"}, {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{"-display", ":3"}, {}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        for (const auto& [name, value] : c.environment)
            shown += name + "=" + value + " ";
        // Answers only from the case's map, with nullptr for absent names, so the test process's
        // own variables never affect the result.
        const auto lookup = [&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(displayMissing(c.arguments, lookup), c.missing) << shown;
    }
}

// The built program, started where X11 is asked for and no display is set: a message in the
// language of its other command-line messages and exit status 1, not an abort inside Qt.
TEST(KesmoProgram, WithoutADisplaySaysSoAndExits) {
    std::vector<std::string> entries;
    // Keeps every variable except the three display ones, so the xcb setting added below alone
    // chooses the window system and no display is available.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            entries.push_back(entry);
    }
    entries.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error becomes the pipe's write end, and the child closes the read end
    // so only the parent holds it.
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::string program = KESMO_PROGRAM, port = "--port=kesmo-no-such-port";
    char* argv[] = {program.data(), port.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, KESMO_PROGRAM, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A death by signal, such as an abort, fails here and prints whatever standard error was
    // captured.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    // The whole of standard error must be exactly this one prefixed line.
    EXPECT_EQ(text, std::string("kesmo: ") + kNoDisplayText + "\n");
}

// The window finding its own ports tries the port of --port before those of KESMO_PORTS.
TEST(StartOptions, ThePortNamedOnTheCommandLineIsTriedFirst) {
    FreshModel model;
    AnsweringDialogs dialogs;
    SimDevice listed;
    SimDevice named;
    // The listed simulator is offered through the environment and the named one through
    // preferredPort, so the two sources compete.
    ASSERT_EQ(::setenv("KESMO_PORTS", listed.path().c_str(), 1), 0);
    KesmoSetup setup;
    setup.languageMode = 0;
    setup.clock = &noPauseClock();
    setup.screenSize = QSize(1920, 1080);
    setup.preferredPort = named.path();
    auto window = std::make_unique<KesmoDlg>(setup);
    window->show();
    EXPECT_TRUE(waitFor([&] { return named.engine.count(130) >= 1; }));
    EXPECT_EQ(window->connection().currentPort(), named.path());
    // The listed simulator must have counted nothing under 127.
    EXPECT_EQ(listed.engine.count(127), 0u);
    // The link is closed and KESMO_PORTS removed so later tests in the process do not see this
    // setting.
    window->closeLink();
    ::unsetenv("KESMO_PORTS");
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace kesmo::test

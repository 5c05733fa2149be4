#include "shell/KesmoOptions.h"
#include "tests/shell/ShellTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

using Action = KesmoOptions::Action;

TEST(KesmoOptions, ArgumentsAndTheirErrors) {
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
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        const KesmoOptions options = parseKesmoOptions(c.arguments);
        EXPECT_EQ(options.action, c.action) << shown;
        if (c.action == Action::Run) {
            EXPECT_EQ(options.port, c.port) << shown;
            EXPECT_EQ(options.languageFlag, c.language) << shown;
        }
        EXPECT_EQ(options.error.empty(), c.action != Action::Error) << shown;
    }
}

// The window finding its own ports tries the port of --port before those of KESMO_PORTS.
TEST(StartOptions, ThePortNamedOnTheCommandLineIsTriedFirst) {
    FreshModel model;
    AnsweringDialogs dialogs;
    SimDevice listed;
    SimDevice named;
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
    EXPECT_EQ(listed.engine.count(127), 0u);
    window->closeLink();
    ::unsetenv("KESMO_PORTS");
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace kesmo::test

/*
 * Covers ProgressBar's text rendering and its terminal drawing, and the progress output of the
 * device commands read, write and restore. render is checked for the filled width, the count and
 * the time-left suffix. A bar drawn to a terminal writes notes above itself and clears its line
 * when destroyed, while a bar told it has no terminal writes nothing. For the commands, stderr is
 * forced to count as a terminal, and the last bar state, the single bar and the final clear are
 * checked. Then --quiet and a non-terminal stderr must each leave stderr empty.
 */
#include "tests/cli_device/DeviceCommandFixture.h"
#include "tools/kesmo-cli/Progress.h"

#include <sstream>

using namespace kesmo;
using kesmo::cli::ProgressBar;
using kesmo::cli::testing::Outcome;
using kesmo::cli::testing::runArgs;
using kesmo::test::SimDevice;

namespace {

TEST(ProgressBar, RendersDoneOfTotalAndTimeLeft) {
    struct Case {
        int done, total;
        long long left;
        const char* text;
    };
    // The bar is 20 cells wide and fills in proportion to the count: 6 of 24 fills 5 cells. 75
    // seconds prints as 1:15, and a zero time prints no "left" suffix. A count above the total
    // shows a full bar but still prints 30/24.
    const Case cases[] = {
        {0, 24, 0, "[....................] 0/24 frames"},
        {6, 24, 75, "[#####...............] 6/24 frames, 1:15 left"},
        {24, 24, 0, "[####################] 24/24 frames"},
        {30, 24, 0, "[####################] 30/24 frames"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressBar::render(c.done, c.total, "frames", std::chrono::seconds(c.left)),
                  c.text);
}

TEST(ProgressBar, NotesGoAboveTheBarWhichIsClearedAtTheEnd) {
    std::ostringstream out;
    {
        ProgressBar bar(out, true);
        bar.start(2, "rooms");
        bar.note("a: done");
        bar.step(1);
        bar.step(1);
    }
    const std::string text = out.str();
    // The note clears the line, prints itself and a newline, and then the bar is redrawn on the
    // next line.
    EXPECT_NE(text.find("\r\033[Ka: done\n\r\033[K[...."), std::string::npos) << text;
    EXPECT_NE(text.find("2/2 rooms"), std::string::npos);
    // Destroying the bar at the end of the block leaves its line cleared.
    EXPECT_TRUE(text.ends_with("\r\033[K")) << text;

    std::ostringstream hidden;
    {
        ProgressBar bar(hidden, false);
        bar.start(2, "rooms");
        bar.note("a: done");
        bar.step(2);
    }
    EXPECT_EQ(hidden.str(), "");
}

using ProgressCommandTest = test::DeviceCommandFixture;

TEST_F(ProgressCommandTest, OnATerminalUnlessQuiet) {
    SimDevice device;
    const std::string preset = path("p.dia");
    ASSERT_EQ(runArgs({"--port", device.path(), "read", preset}).status, 0);
    // A bank file of 58405 bytes, all 0x10, for the restore case.
    const std::string bank = write("b.dat", std::vector<std::uint8_t>(58405, 0x10));
    struct Case {
        std::vector<std::string> args;
        const char* last; // the bar's last state
    };
    const Case cases[] = {
        {{"read", path("r")}, "24/24 frames"},
        {{"write", preset}, "2/2 frames"},
        // 42 bank writes, then the recall that makes the live mode the bank's current one.
        {{"restore", bank}, "43/43 frames"},
    };
    // Makes stderr count as a terminal so the progress bar is drawn at all.
    cli::deviceEnvironment().errorIsTerminal = [] { return true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args{"--port", device.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome shown = runArgs(args);
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.err.find(c.last), std::string::npos) << shown.err;
        // Rejects two empty 0/43 bars drawn one after the other.
        EXPECT_EQ(shown.err.find("0/43 frames\r\033[K[....................] 0/43"),
                  std::string::npos)
            << "one bar at a time";
        EXPECT_TRUE(shown.err.ends_with("\r\033[K")) << "cleared at the end";
    }
    // --quiet suppresses the bar even though stderr still counts as a terminal.
    EXPECT_EQ(runArgs({"--quiet", "--port", device.path(), "read", path("q")}).err, "");
    cli::deviceEnvironment().errorIsTerminal = [] { return false; };
    EXPECT_EQ(runArgs({"--port", device.path(), "read", path("q")}).err, "");
}

} // namespace

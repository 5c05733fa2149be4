/*
 * Runs child programs through the system shell and checks what runChild reports: exit status,
 * separately captured standard output and error, and whether the time limit cut the child off. A
 * program that does not exist must come back with a non-zero status. ownProgram must name the
 * running test binary.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

using namespace kesmo;

namespace {

// The system's own shell says what a child writes and how it ends.
#ifdef _WIN32
const std::string kShell = "C:\\windows\\system32\\cmd.exe";
// In cmd the space before the redirection is part of the echoed text, which is why kErr keeps a
// space before the line end.
const std::vector<std::string> kEndsWithFour = {"/c", "echo out& echo err 1>&2& exit 4"};
const std::vector<std::string> kNeverEnds = {"/c", "echo started& ping -n 60 127.0.0.1 >nul"};
const char* const kOut = "out\r\n";
const char* const kErr = "err \r\n";
const char* const kStarted = "started\r\n";
const char* const kMissing = "C:\\nonexistent\\program.exe";
#else
const std::string kShell = "/bin/sh";
const std::vector<std::string> kEndsWithFour = {"-c", "echo out; echo err >&2; exit 4"};
// The shell echoes first, so the output captured before the limit is just "started".
const std::vector<std::string> kNeverEnds = {"-c", "echo started; exec sleep 30"};
const char* const kOut = "out\n";
const char* const kErr = "err\n";
const char* const kStarted = "started\n";
const char* const kMissing = "/nonexistent/program";
#endif

TEST(ChildRun, OutputStatusAndTimeLimit) {
    const ChildRun done = runChild(kShell, kEndsWithFour, std::chrono::seconds(10));
    EXPECT_EQ(done.status, 4);
    EXPECT_EQ(done.out, kOut);
    EXPECT_EQ(done.err, kErr);
    EXPECT_FALSE(done.timedOut);

    const auto start = std::chrono::steady_clock::now();
    const ChildRun slow = runChild(kShell, kNeverEnds, std::chrono::milliseconds(200));
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.out, kStarted);
    // The child would run 30 seconds on its own; finishing well under 5 shows the limit ended it
    // rather than waiting for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    const ChildRun missing = runChild(kMissing, {}, std::chrono::seconds(1));
    // Only a non-zero status is required here, not any particular value.
    EXPECT_NE(missing.status, 0);
}

TEST(ChildRun, TheProgramKnowsItsOwnFile) {
    const std::filesystem::path self = ownProgram();
    EXPECT_TRUE(std::filesystem::exists(self)) << self;
    // The test executable's file name has to contain this substring, so renaming the test target
    // breaks this check.
    EXPECT_NE(self.filename().string().find("platform_test_process"), std::string::npos) << self;
}

} // namespace

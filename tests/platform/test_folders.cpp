/*
 * Checks that programStateFolder uses XDG_STATE_HOME only when it is absolute and otherwise falls
 * back to HOME/.local/state, with kesmo under either, and puts the variable back as it was.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using namespace kesmo;
namespace fs = std::filesystem;

namespace {

TEST(FoldersTest, TheStateFolderFollowsXdgStateHome) {
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    EXPECT_EQ(programStateFolder(), fs::path("/var/tmp/state/kesmo"));
    ::setenv("XDG_STATE_HOME", "relative/state", 1); // ignored, as the base directory spec says
    EXPECT_EQ(programStateFolder(), fs::path(std::getenv("HOME")) / ".local/state/kesmo");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(programStateFolder(), fs::path(std::getenv("HOME")) / ".local/state/kesmo");
    // A variable that was unset to begin with stays unset, as the unsetenv above left it.
    if (before != nullptr)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

} // namespace

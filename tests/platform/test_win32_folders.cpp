/*
 * Checks that programStateFolder is the Kesmo folder under the LOCALAPPDATA directory, including a
 * non-ASCII path, and restores the variable afterward.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using namespace kesmo;
namespace fs = std::filesystem;

namespace {

TEST(FoldersTest, TheStateFolderIsUnderLocalAppData) {
    const wchar_t* before = ::_wgetenv(L"LOCALAPPDATA");
    // An unset variable is saved as an empty string, so the restore below sets it empty rather
    // than removing it.
    const std::wstring saved = before != nullptr ? before : L"";
    ::_wputenv_s(L"LOCALAPPDATA", L"D:\\Users\\\x674e\\AppData\\Local");
    EXPECT_EQ(programStateFolder(), fs::path(L"D:\\Users\\\x674e\\AppData\\Local\\Kesmo"));
    ::_wputenv_s(L"LOCALAPPDATA", saved.c_str());
}

} // namespace

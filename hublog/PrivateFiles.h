#pragma once

#include <filesystem>
#include <string>

namespace kesmo {

// Creates the folder (and its parents) when missing and leaves it readable by this user alone
// (0700). False, with the reason in `error`, when it cannot be made so or is not a real folder.
bool ensurePrivateFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// Creates the file when missing and leaves it readable by this user alone (0600), without
// touching its bytes. False when that fails or the path is not a regular file.
bool ensurePrivateFile(const std::filesystem::path& file, std::string* error = nullptr);

} // namespace kesmo

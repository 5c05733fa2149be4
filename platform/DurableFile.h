#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace kesmo {

// Creates or truncates the file; only once it is there does `compose` run, and its bytes are
// written and reach the disk before this returns. False on any failure (with `compose` not run
// when the file could not be created); the file may then hold part of the bytes.
bool writeFileDurably(const std::filesystem::path& path,
                      const std::function<std::vector<std::uint8_t>()>& compose);

// Puts `from` in the place of `to` in one step (replacing a file there) and has the change of
// the folder reach the disk. False when the rename failed or could not be made durable.
bool replaceFileDurably(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kesmo

#pragma once

#include "model/ModeImage.h"
#include "model/Presets.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The crash-recovery file: the working copy as a one-mode file's bytes, the port in use and
// when it was written. Its length is fixed by its port field and its end holds a checksum, so
// a file cut short, grown or damaged is told apart from a good one and never loaded.
namespace kesmo {

struct RecoveryRecord {
    std::vector<std::uint8_t> dia; // kSingleModeFileSize bytes: system block, then the image
    std::string port;
    std::int64_t savedAt = 0; // seconds since the epoch
};

inline constexpr std::size_t kMaxRecoveryPort = 4096;
inline constexpr const char* kRecoveryFileName = "recovery.kesmo";

std::vector<std::uint8_t> encodeRecovery(const RecoveryRecord& record);
// False (and `out` untouched) unless the bytes are exactly one good record.
bool decodeRecovery(std::span<const std::uint8_t> bytes, RecoveryRecord& out);

enum class RecoveryState { Missing, Good, Damaged };
RecoveryState readRecovery(const std::filesystem::path& file, RecoveryRecord& out);
// Atomic and durable (temporary file, sync, rename, sync of the folder); `beforeRename` as for
// writeFileReplacing.
bool writeRecovery(const std::filesystem::path& file, const RecoveryRecord& record,
                   const std::function<bool()>& beforeRename = {});
// Renames a damaged file beside itself ("recovery.kesmo.damaged-<seconds>"); the new path,
// or empty when it could not be moved (it is then removed).
std::filesystem::path moveRecoveryAside(const std::filesystem::path& file, std::int64_t now);

// The program's state folder (platform/Folders.h).
std::filesystem::path recoveryFolder();

// The record of a store's working copy. Callers hold ModelLock.
RecoveryRecord recoveryOf(const ParamStore& store, const std::string& port, std::int64_t now);
// The saved image and system block go into the working copy; mirror and reference stay.
// Callers hold ModelLock.
void restoreRecovery(ParamStore& store, const RecoveryRecord& record);

} // namespace kesmo

#pragma once

#include "model/ModeImage.h"
#include "model/Presets.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The crash-recovery file: the working copy as a one-mode file's bytes, the port of the
// processor the edits were made against with its current mode number and name, and when it was
// written. Its length is fixed by its port field and its end holds a checksum, so a file cut
// short, grown or damaged is told apart from a good one and never loaded. Files written before
// the processor's mode and name were recorded are read as they were.
namespace kesmo {

// Which processor it was, as far as the editor can tell: the same adapter often moves from
// room to room, so the port alone proves little.
struct ProcessorMark {
    std::uint8_t mode = 0; // its current program, 1..21
    std::array<std::uint8_t, layout::image::kNameSize> name{};
    bool operator==(const ProcessorMark&) const = default;
};

struct RecoveryRecord {
    std::vector<std::uint8_t> dia; // kSingleModeFileSize bytes: system block, then the image
    std::string port;
    std::int64_t savedAt = 0;               // seconds since the epoch
    std::optional<ProcessorMark> processor; // none before any processor was read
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
RecoveryRecord recoveryOf(const ParamStore& store, const std::string& port, std::int64_t now,
                          std::optional<ProcessorMark> processor = std::nullopt);
// The mode's name as printable text without trailing blanks.
std::string processorName(const ProcessorMark& mark);
// The saved image and system block go into the working copy; mirror and reference stay.
// Callers hold ModelLock.
void restoreRecovery(ParamStore& store, const RecoveryRecord& record);

} // namespace kesmo

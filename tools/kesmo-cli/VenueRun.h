#pragma once

#include "tools/kesmo-cli/Cli.h"
#include "venue/VenueFile.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kesmo::cli {

enum class Work { Status, Backup, Restore, Apply, Diff };

struct WorkInfo {
    std::string_view name;
    Work work;
    bool takesOperand;
    std::chrono::seconds limit;
};
inline constexpr WorkInfo kWorks[] = {
    {"status", Work::Status, false, std::chrono::seconds(30)},
    {"backup", Work::Backup, true, std::chrono::seconds(150)},
    {"restore", Work::Restore, true, std::chrono::seconds(150)},
    {"apply", Work::Apply, true, std::chrono::seconds(90)},
    {"diff", Work::Diff, true, std::chrono::seconds(30)},
};

struct RoomResult {
    bool ok = false;
    std::string reason;
    std::chrono::milliseconds took{0};
    // status
    std::string identity, mode, modeName;
    // diff
    std::vector<std::string> differences;
};

// Runs the work on every room, `jobs` rooms at once, each in a kesmo-cli process of its own
// with `limit` to finish; one result a room, in their order. False, with `error`, when the
// operand cannot be used (an unreadable preset, a folder that cannot be made): no room is
// contacted then.
bool runRooms(Invocation& inv, Work work, const std::string& operand,
              const std::vector<VenueRoom>& rooms, std::chrono::milliseconds limit, unsigned jobs,
              std::vector<RoomResult>& results, std::string& error);

} // namespace kesmo::cli

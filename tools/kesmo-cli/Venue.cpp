/*
 * Runs the venue command. It checks the operands and options against the kWorks table, then reads
 * and parses the venue file and narrows it to the rooms --rooms names. It hands those rooms to
 * runRooms and prints the results as a table or as JSON. All of these checks happen before any
 * room is contacted. The exit status separates usage errors, file errors, full success and partial
 * failure. An option whose value reads back empty from commandOption is treated as not given.
 */
#include "tools/kesmo-cli/Venue.h"

#include "connection/ConnectionTexts.h"
#include "model/Presets.h"
#include "tools/kesmo-cli/VenueReport.h"
#include "tools/kesmo-cli/VenueRun.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace kesmo::cli {

namespace {

// The rooms --rooms names, in the file's order; empty `error` when all are known.
std::vector<Room> selectRooms(const std::vector<Room>& rooms, const std::string& list,
                              std::string& error) {
    // With no --rooms value, every room is kept in file order.
    if (list.empty())
        return rooms;
    std::vector<std::string> names;
    std::istringstream in(list);
    // Empty pieces, as from "a,,b" or a trailing comma, are skipped. A name given twice stays
    // twice in names but still selects its room once, because the last loop walks the rooms and
    // not the names.
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    // Every name is checked before any is used, so one unknown name fails the whole selection with
    // an empty result. For example, --rooms hall,nope with only a room called hall sets error to
    // "no room named 'nope'".
    for (const std::string& name : names)
        if (std::none_of(rooms.begin(), rooms.end(),
                         [&](const Room& r) { return r.name == name; })) {
            error = "no room named '" + name + "'";
            return {};
        }
    std::vector<Room> selected;
    // Walking the rooms rather than the names keeps the file's order: --rooms b,a still yields a
    // before b when a comes first in the file. A value made only of commas leaves names empty and
    // selects no room, without an error.
    for (const Room& r : rooms)
        if (std::find(names.begin(), names.end(), r.name) != names.end())
            selected.push_back(r);
    return selected;
}

std::optional<unsigned> positiveNumber(const std::string& text) {
    // Only plain digits are accepted, at most six of them, so stoul cannot throw and the value
    // stays below a million. A sign or a space is refused. "007" gives 7, and "0" gives nullopt
    // through the check below.
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    const unsigned value = static_cast<unsigned>(std::stoul(text));
    return value > 0 ? std::optional<unsigned>(value) : std::nullopt;
}

} // namespace

int runVenue(Invocation& inv) {
    // operands[0] is the venue file and operands[1] is the command. A third operand is the
    // command's own, and its presence is checked against takesOperand below.
    if (inv.operands.size() < 2)
        return usageError(inv, "expects FILE COMMAND");
    const std::string& command = inv.operands[1];
    const auto info = std::find_if(std::begin(kWorks), std::end(kWorks),
                                   [&](const WorkInfo& w) { return w.name == command; });
    if (info == std::end(kWorks))
        return usageError(inv, "unknown venue command '" + command + "'");
    // For example, apply needs exactly FILE apply PRESET, which is three operands, while status
    // needs exactly two.
    if (inv.operands.size() != (info->takesOperand ? 3u : 2u))
        return usageError(inv, std::string(command) + (info->takesOperand ? " expects one operand"
                                                                          : " expects no operand"));
    const std::string roomsOption = commandOption(inv.options, "--rooms");
    if (!roomsOption.empty() && info->work != Work::Apply)
        return usageError(inv, "--rooms goes with apply");
    // The defaults are eight rooms at once and the command's own limit from kWorks. --jobs and
    // --time-limit replace them, and --time-limit is given in whole seconds.
    unsigned jobs = 8;
    if (const std::string text = commandOption(inv.options, "--jobs"); !text.empty()) {
        const std::optional<unsigned> n = positiveNumber(text);
        if (!n)
            return usageError(inv, "--jobs needs a number above 0");
        jobs = *n;
    }
    std::chrono::milliseconds limit = info->limit;
    if (const std::string text = commandOption(inv.options, "--time-limit"); !text.empty()) {
        const std::optional<unsigned> n = positiveNumber(text);
        if (!n)
            return usageError(inv, "--time-limit needs a number of seconds above 0");
        limit = std::chrono::seconds(*n);
    }

    // The venue file is read and parsed before the rooms are selected. So a malformed file is
    // reported as kExitFileError even when --rooms also names an unknown room.
    const FileBytes file = readWholeFile(inv.operands[0]);
    if (file.status != PresetStatus::Done) {
        report(inv, inv.operands[0] + ": " + kFileOpenErrorText);
        return kExitFileError;
    }
    std::string error;
    const std::vector<Room> all = parseVenue(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        error);
    if (!error.empty()) {
        report(inv, inv.operands[0] + ": " + error);
        return kExitFileError;
    }
    // An unknown room name is a usage error, not a file error.
    const std::vector<Room> rooms = selectRooms(all, roomsOption, error);
    if (!error.empty())
        return usageError(inv, error);

    std::vector<RoomResult> results;
    // Commands without an operand pass an empty string. runRooms fails only when the operand
    // cannot be used, and no room has been contacted at that point.
    if (!runRooms(inv, info->work, info->takesOperand ? inv.operands[2] : std::string(), rooms,
                  limit, jobs, results, error)) {
        report(inv, error);
        return kExitFileError;
    }
    if (!commandOption(inv.options, "--json").empty())
        printJson(inv.out, command, rooms, results);
    else
        printSummary(inv.out, info->work, rooms, results);
    // A failed room still appears in the summary and only turns the exit status into
    // kExitSomeFailed. With zero rooms, all_of is true and the run counts as done.
    const bool allDone =
        std::all_of(results.begin(), results.end(), [](const RoomResult& r) { return r.ok; });
    return allDone ? kExitDone : kExitSomeFailed;
}

} // namespace kesmo::cli

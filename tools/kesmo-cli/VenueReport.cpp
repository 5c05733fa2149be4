/*
 * Formats the results of a venue run for output. printSummary lays them out as an aligned text
 * table, followed by one line per difference after a diff. printJson writes a single JSON object
 * with an entry per room and a count of failures. Both functions take rooms and results as
 * parallel vectors and index results by each room's position, so results must hold at least as
 * many entries as rooms.
 */
#include "tools/kesmo-cli/VenueReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace kesmo::cli {

namespace {

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// Each column is as wide as its widest cell plus two spaces. The last cell of a row is not padded,
// and trailing spaces are trimmed, so an empty REASON leaves no blanks at the end of the line.
// Rows may differ in length, and widths grows to fit the longest.
void printTable(std::ostream& os, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths.resize(std::max(widths.size(), row.size()));
            widths[c] = std::max(widths[c], row[c].size());
        }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? padded(row[c], widths[c] + 2) : row[c];
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        os << line << "\n";
    }
}

// Gives tenths of a second as rounded by printf: 1234 ms becomes "1.2".
std::string secondsText(std::chrono::milliseconds took) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(took.count()) / 1000.0);
    return text;
}

} // namespace

void printSummary(std::ostream& os, Work work, const std::vector<VenueRoom>& rooms,
                  const std::vector<RoomResult>& results) {
    std::vector<std::vector<std::string>> rows;
    if (work == Work::Status) {
        rows.push_back({"ROOM", "ANSWERS", "IDENTITY", "MODE", "NAME", "REASON"});
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            const RoomResult& r = results[i];
            // Identity, mode and name are shown only for a room that answered. A room that did not
            // answer shows "-" in those columns, with its reason in the last one.
            rows.push_back({rooms[i].name, r.ok ? "yes" : "no", r.ok ? r.identity : "-",
                            r.ok ? r.mode : "-", r.ok ? r.modeName : "-", r.reason});
        }
    } else {
        rows.push_back(
            {"ROOM", "RESULT", "SECONDS", work == Work::Diff ? "DIFFERENCES" : "REASON"});
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            const RoomResult& r = results[i];
            rows.push_back(
                {rooms[i].name, r.ok ? "done" : "failed", secondsText(r.took),
                 r.ok && work == Work::Diff ? std::to_string(r.differences.size()) : r.reason});
        }
    }
    printTable(os, rows);
    if (work == Work::Diff)
        for (std::size_t i = 0; i < rooms.size(); ++i)
            for (const std::string& d : results[i].differences)
                os << rooms[i].name << ": " << d << "\n";
}

void printJson(std::ostream& os, std::string_view command, const std::vector<VenueRoom>& rooms,
               const std::vector<RoomResult>& results) {
    // Keys in the order a reader expects them, not sorted.
    nlohmann::ordered_json out;
    out["command"] = command;
    out["rooms"] = nlohmann::ordered_json::array();
    std::size_t failed = 0;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const RoomResult& r = results[i];
        failed += r.ok ? 0 : 1;
        nlohmann::ordered_json room;
        room["name"] = rooms[i].name;
        room["address"] = rooms[i].address;
        room["ok"] = r.ok;
        room["reason"] = r.reason;
        // The time is rounded to tenths as a number: 1234 ms becomes round(12.34) = 12, then 1.2.
        room["seconds"] = std::round(static_cast<double>(r.took.count()) / 100.0) / 10.0;
        if (command == "status" && r.ok) {
            room["identity"] = r.identity;
            room["mode"] = r.mode;
            room["modeName"] = r.modeName;
        }
        if (command == "diff")
            room["differences"] = r.differences;
        out["rooms"].push_back(std::move(room));
    }
    out["failed"] = failed;
    // A child's message is not always UTF-8: such bytes become U+FFFD, never an exception.
    os << out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

} // namespace kesmo::cli

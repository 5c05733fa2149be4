/*
 * Parses venue text line by line into rooms, each a name, an address and its line number. Names
 * must pass validRoomName, and addresses must pass portNameProblem. The first error stops parsing,
 * and the message names the line; a repeated name also names the line where it first appeared.
 */
#include "venue/VenueFile.h"

#include "platform/NetworkLine.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace kesmo {

namespace {

std::string lineError(int line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + message;
}

} // namespace

bool validRoomName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(), [](char c) {
               // The cast to unsigned char keeps isalnum defined for bytes above 127.
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
                      c == '-';
           });
}

std::vector<VenueRoom> parseVenue(std::string_view text, std::string& error) {
    std::vector<VenueRoom> rooms;
    std::map<std::string, int> seen;
    int number = 0;
    std::size_t start = 0;
    // A last line without a newline is still read, and a trailing newline adds no empty line; a
    // '\r' is whitespace to >>, so CRLF files parse the same.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream fields(line);
        std::string name, address, extra;
        fields >> name >> address >> extra;
        // Blank and comment-only lines are skipped but still counted for line numbers.
        if (name.empty())
            continue;
        // Exactly two fields are allowed; a third word is an error.
        if (address.empty() || !extra.empty()) {
            error = lineError(number, "expected NAME ADDRESS");
            return {};
        }
        if (!validRoomName(name)) {
            error = lineError(number, "'" + name + "' is not a room name");
            return {};
        }
        if (const std::string problem = portNameProblem(address); !problem.empty()) {
            error = lineError(number, address + ": " + problem);
            return {};
        }
        // seen maps each name to its first line for the duplicate message.
        if (const auto it = seen.find(name); it != seen.end()) {
            error = lineError(number, "room '" + name + "' is already on line " +
                                          std::to_string(it->second));
            return {};
        }
        seen.emplace(name, number);
        rooms.push_back({name, address, number});
    }
    // Only an empty venue sets an error while returning normally.
    if (rooms.empty())
        error = "no rooms";
    return rooms;
}

} // namespace kesmo

#pragma once

#include <string>
#include <string_view>
#include <vector>

// The venue file: the rooms of a venue, which `kesmo-cli venue` and the venue hub both read.
namespace kesmo {

struct VenueRoom {
    std::string name;
    std::string address; // a port name, a path or a network address
    int line = 0;
};

// Letters, digits, ".", "_" and "-"; never "." or "..", since names become file names.
bool validRoomName(std::string_view name);

// The rooms of a venue file: one "NAME ADDRESS" a line, "#" starts a comment. On a malformed
// line or a name given twice, `error` names the line and nothing is returned.
std::vector<VenueRoom> parseVenue(std::string_view text, std::string& error);

} // namespace kesmo

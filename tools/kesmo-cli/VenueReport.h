#pragma once

#include "tools/kesmo-cli/VenueRun.h"

#include <iosfwd>
#include <string_view>
#include <vector>

namespace kesmo::cli {

// The summary of a venue run: a table, or with --json one JSON object.
void printSummary(std::ostream& os, Work work, const std::vector<VenueRoom>& rooms,
                  const std::vector<RoomResult>& results);
void printJson(std::ostream& os, std::string_view command, const std::vector<VenueRoom>& rooms,
               const std::vector<RoomResult>& results);

} // namespace kesmo::cli

/*
 * Declares the venue command's entry point and its help text. It also brings VenueRoom and
 * parseVenue from the venue library into the cli namespace, under the names the command code uses.
 */
#pragma once

#include "tools/kesmo-cli/Cli.h"
#include "venue/VenueFile.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// `venue`: one command over every room of a venue, the rooms in parallel.
namespace kesmo::cli {

using Room = VenueRoom;
using kesmo::parseVenue;

// Returns the process exit status. That is usageError's value for a bad command line, and
// kExitFileError for an unreadable venue file, preset or scratch folder. Otherwise it is kExitDone
// when every room succeeded and kExitSomeFailed when any failed.
int runVenue(Invocation& inv);

// Plain text shown with the command's help. The time-limit defaults and options written here
// repeat the values in kWorks and runVenue, and must change with them.
inline constexpr std::string_view kVenueDetails =
    "FILE holds one room a line, NAME ADDRESS (a port name, a path, tcp://HOST:PORT or\n"
    "rfc2217://HOST:PORT); \"#\" starts a comment. Names are letters, digits, \".\", \"_\" and\n"
    "\"-\"; a name given twice or a malformed line is refused with its line number (exit 5).\n"
    "  status              per room: answers or not, identity flags, working mode and name\n"
    "  backup DIR          each room's stored modes into DIR/NAME.dat\n"
    "  restore DIR         each room's stored modes from DIR/NAME.dat\n"
    "  apply PRESET.dia    write the preset to each room's working mode, read it back and\n"
    "                      compare the mode image with the preset as the program sends it\n"
    "  diff PRESET.dia     per room, the fields in which the working mode and system block\n"
    "                      differ from the preset as the program sends it, named as by diff\n"
    "                      (device -> preset)\n"
    "apply and diff agree: byte 2706 (the scene the processor reports) and the current mode\n"
    "are the room's own; the channels a link copies are recomputed from their partners;\n"
    "byte 2711, the checksum, is recomputed and checked by apply, and left out by diff. So\n"
    "diff straight after a successful apply lists nothing. The system block goes only to\n"
    "processors that keep one per mode; on others diff lists the system fields that differ.\n"
    "An unreadable preset is refused before any room is contacted (exit 5).\n"
    "Options:\n"
    "  --jobs N            rooms worked on at once (default 8)\n"
    "  --rooms A,B,...     only these rooms\n"
    "  --json              the summary as JSON\n"
    "  --time-limit S      seconds each room may take (default: status and diff 30,\n"
    "                      apply 90, backup and restore 150)\n"
    "Each room runs in its own kesmo-cli process; one room's failure never stops the others.\n"
    "Exit status 0 when every room succeeded, 6 when some failed.\n";

} // namespace kesmo::cli

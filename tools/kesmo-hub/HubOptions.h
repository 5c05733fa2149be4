#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesmo::hubapp {

struct HubOptions {
    std::string venueFile;
    std::string listenHost = "127.0.0.1";
    // 0 asks for any free port, which the parser accepts.
    int listenPort = 8470;
    std::string roomsHost = "127.0.0.1";
    // The first room's port. According to the usage text, each later room takes the next port, and
    // 0 gives each room any free port.
    int basePort = 7001;
    std::string stateDir;           // empty: the user's state folder
    std::vector<std::string> allow; // client addresses let onto the rooms' ports; empty: any
    std::string setPinRole;         // "staff" or "technician": read a PIN from standard input
    bool printVenue = false;
    bool help = false;
    bool version = false;
};

// The command line without the program's name; nullopt with `error` set on a mistake.
std::optional<HubOptions> parseHubOptions(std::span<const std::string> args, std::string& error);

// Printed for --help. The defaults named in it repeat the initialisers above and must change with
// them.
inline constexpr std::string_view kHubUsage =
    "Usage: kesmo-hub VENUE_FILE [--listen HOST:PORT] [--rooms-listen HOST] [--base-port N]\n"
    "                 [--allow ADDRESS,...] [--state-dir DIR]\n"
    "       kesmo-hub VENUE_FILE --print-venue [--rooms-listen HOST] [--base-port N]\n"
    "       kesmo-hub VENUE_FILE --set-pin staff|technician [--state-dir DIR]\n"
    "Holds every room of the venue file: one link per room, connected again by itself, its\n"
    "volumes, mutes, working mode and meters read as the editor reads them.\n"
    "Each room is also offered on a TCP port of its own (the base port for the file's first\n"
    "room, then one more for each): the editor and kesmo-cli connect to tcp://HUB:PORT and\n"
    "work on the room through the hub. Those ports speak the device's protocol, which has no\n"
    "password: open them only to the venue's own machines.\n"
    "The venue is shown read-only through a JSON API over HTTP, after a login with a PIN.\n"
    "Options:\n"
    "  --listen HOST:PORT    where the API listens (default 127.0.0.1:8470; port 0: any free)\n"
    "  --rooms-listen HOST   where the rooms' ports listen (default 127.0.0.1)\n"
    "  --base-port N         the first room's port (default 7001; 0: any free port a room)\n"
    "  --allow A,B,...       only these client addresses may use the rooms' ports\n"
    "  --state-dir DIR       PINs and the log (default $XDG_STATE_HOME/kesmo-hub, else\n"
    "                        ~/.local/state/kesmo-hub)\n"
    "  --print-venue         print a venue file naming the rooms' ports on the hub, and exit\n"
    "  --set-pin ROLE        read the PIN of staff or technician from standard input (4 to 12\n"
    "                        digits), store it hashed, and exit\n"
    "  --help, --version\n";

} // namespace kesmo::hubapp

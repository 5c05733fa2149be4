/*
 * Tests the venue file reader parseVenue directly, and the venue command of kesmo-cli through
 * runArgs. The first test feeds text cases and compares both the error string and the rooms
 * returned, joined as NAME=ADDRESS. The second writes venue files into a test folder and runs
 * commands whose rooms are unreachable paths. It checks that malformed files, unknown subcommands
 * and bad options give their exit status and first error line, with nothing on stdout. Exit 5
 * marks a venue or preset file that is missing or bad, and exit 2 a wrong command line.
 */
#include "tests/cli/CliRun.h"
#include "tools/kesmo-cli/Venue.h"

using namespace kesmo::cli;
using kesmo::cli::testing::FileTest;
using kesmo::cli::testing::runArgs;

namespace {

// Comments start with '#' and may also follow an address. Blank lines are skipped, fields may be
// split by spaces or a tab, and the last line needs no newline. Every failing case expects no
// rooms, not the rooms read before the bad line.
TEST(VenueFile, RoomsCommentsAndRefusals) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> rooms; // NAME=ADDRESS
        const char* error;
    };
    const Case cases[] = {
        {"rooms, comments and blank lines",
         "# venue\n\nroom-1 tcp://10.0.0.5:4001\n  room_2\trfc2217://[::1]:4002  # spare\n"
         "r3 /dev/ttyUSB0",
         {"room-1=tcp://10.0.0.5:4001", "room_2=rfc2217://[::1]:4002", "r3=/dev/ttyUSB0"},
         ""},
        {"a name given twice",
         "a ttyS0\nb ttyS1\n\na ttyS2\n",
         {},
         "line 4: room 'a' is already on line 1"},
        {"a name alone", "a ttyS0\nb\n", {}, "line 2: expected NAME ADDRESS"},
        {"three fields", "a ttyS0 extra\n", {}, "line 1: expected NAME ADDRESS"},
        {"a name that is no file name", "../up ttyS0\n", {}, "line 1: '../up' is not a room name"},
        {"nothing but comments", "# none\n", {}, "no rooms"},
        {"an address without its port",
         "a ttyS0\nb tcp://10.0.0.5\n",
         {},
         "line 2: tcp://10.0.0.5: the port number is missing (HOST:PORT)"},
        {"an address with port 0",
         "a rfc2217://h:0\n",
         {},
         "line 1: rfc2217://h:0: port 0 is not in 1..65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // parseVenue reports failure only through the error string, which stays empty on success.
        const std::vector<Room> rooms = parseVenue(c.text, error);
        EXPECT_EQ(error, c.error);
        std::vector<std::string> got;
        for (const Room& r : rooms)
            got.push_back(r.name + "=" + r.address);
        EXPECT_EQ(got, c.rooms);
    }
}

// FileTest supplies the temporary folder and path(); the venue command tests need nothing more.
struct VenueCommandTest : FileTest {};

// The rooms in venue.txt are paths that do not exist, so a command that reached them could not
// succeed; every case below must fail on its file or arguments first.
TEST_F(VenueCommandTest, RefusedBeforeAnyRoomIsContacted) {
    const std::string venue = path("venue.txt");
    std::ofstream(venue) << "a /nonexistent/ttyA\nb /nonexistent/ttyB\n";
    const std::string broken = path("broken.txt");
    std::ofstream(broken) << "a ttyS0\na ttyS1\n";
    const std::string badAddress = path("bad.txt");
    std::ofstream(badAddress) << "a ttyS0\n# spare\nb tcp://[::1]47203\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // The {broken}, {bad} and {missing} keys are replaced below by the paths made in the test
    // folder. The plain status command rejecting --json is checked here too, with exit 2.
    const Case cases[] = {
        {{"venue", broken, "status"},
         5,
         "kesmo-cli venue: {broken}: line 2: room 'a' is already on line 1\n"},
        {{"venue", badAddress, "status"},
         5,
         "kesmo-cli venue: {bad}: line 3: tcp://[::1]47203: ':' and the port number must follow "
         "']'\n"},
        {{"venue", path("missing.txt"), "status"},
         5,
         "kesmo-cli venue: {missing}: File read Error\n"},
        {{"venue", venue, "reboot"}, 2, "kesmo-cli venue: unknown venue command 'reboot'\n"},
        {{"venue", venue, "backup"}, 2, "kesmo-cli venue: backup expects one operand\n"},
        {{"venue", venue, "status", "--jobs", "0"},
         2,
         "kesmo-cli venue: --jobs needs a number above 0\n"},
        {{"venue", venue, "apply", "x.dia", "--rooms", "a,z"},
         2,
         "kesmo-cli venue: no room named 'z'\n"},
        {{"venue", venue, "status", "--rooms", "a"},
         2,
         "kesmo-cli venue: --rooms goes with apply\n"},
        {{"status", "--json"}, 2, "kesmo-cli status: unknown option --json\n"},
        {{"venue", venue, "apply", path("missing.dia")},
         5,
         "kesmo-cli venue: MusicFile read Error\n"},
    };
    for (const Case& c : cases) {
        std::string expected = c.err;
        // Only the first occurrence of each key is replaced, which is enough because each message
        // holds a given key at most once.
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{broken}", broken},
                                         {"{missing}", path("missing.txt")},
                                         {"{bad}", badAddress}})
            if (const std::size_t at = expected.find(key); at != std::string::npos)
                expected.replace(at, key.size(), value);
        const kesmo::cli::testing::Outcome o = runArgs(c.args);
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        EXPECT_EQ(o.status, c.status);
        // Only stderr's first line, with its newline, is compared. If stderr has no newline, npos
        // + 1 wraps to 0 and the comparison is against an empty string.
        EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), expected);
        EXPECT_EQ(o.out, "");
    }
}

} // namespace

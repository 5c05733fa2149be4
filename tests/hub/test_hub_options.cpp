/*
 * Tests the hub's command-line reading and its venue-file handling. A table of argument lists
 * checks the defaults and the accepted values, and checks that each refused line gives an error
 * starting with its reason. A scratch venue file is read, printed, and parsed back by the
 * command-line tool's venue parser, which checks the hub's host and the consecutive ports given to
 * each room. Malformed venues must be refused with a reason found somewhere in the error.
 */
#include "tools/kesmo-hub/HubOptions.h"
#include "tools/kesmo-hub/HubService.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace kesmo::hubapp {
namespace {

// One case of the table. When error is empty the line must parse, and any unlisted fields must
// take the defaults shown.
struct Parsed {
    const char* what;
    std::vector<std::string> args;
    std::string error; // empty: accepted
    std::string listenHost = "127.0.0.1";
    int listenPort = 8470;
    int basePort = 7001;
};

TEST(HubOptions, CommandLinesAreReadOrRefusedWithTheirReason) {
    const Parsed cases[] = {
        {"defaults", {"venue.txt"}, ""},
        {"listen and base port",
         {"venue.txt", "--listen", "0.0.0.0:9000", "--base-port", "8000"},
         "",
         "0.0.0.0",
         9000,
         8000},
        {"an IPv6 API address", {"v", "--listen", "[::1]:8471"}, "", "::1", 8471},
        {"no venue file", {"--listen", "127.0.0.1:1"}, "no venue file"},
        {"listen without a port", {"v", "--listen", "127.0.0.1"}, "--listen expects HOST:PORT"},
        {"listen port out of range", {"v", "--listen", "h:70000"}, "--listen expects HOST:PORT"},
        {"base port not a number", {"v", "--base-port", "7k"}, "--base-port expects a port"},
        {"a value missing", {"v", "--state-dir"}, "--state-dir needs a value"},
        {"an unknown role", {"v", "--set-pin", "boss"}, "--set-pin expects staff or technician"},
        {"an unknown option", {"v", "--fast"}, "unknown option --fast"},
        {"two venue files", {"a", "b"}, "one venue file only"},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto o = parseHubOptions(c.args, error);
        if (!c.error.empty()) {
            EXPECT_FALSE(o);
            // rfind at position 0 matches only at the start, so the expected text need only be a
            // prefix of the full message.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->listenHost, c.listenHost);
        EXPECT_EQ(o->listenPort, c.listenPort);
        EXPECT_EQ(o->basePort, c.basePort);
    }
}

struct VenueFileTest : ::testing::Test {
    // The process id keeps concurrent test runs from sharing the file.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("kesmo-hub-venue-" + std::to_string(::getpid()) + ".txt");
    void write(const std::string& text) { std::ofstream(file) << text; }
    void TearDown() override { std::filesystem::remove(file); }
};

TEST_F(VenueFileTest, ThePrintedVenueIsOneKesmoCliVenueReadsWithEachRoomsPort) {
    write("# two rooms\nA101 tcp://10.0.0.5:4001\nA102 /dev/ttyUSB0\n");
    HubOptions options;
    options.venueFile = file.string();
    // Rooms are printed on roomsHost with ports counted from basePort: A101 gets 7100 and A102
    // gets 7101, whatever their own addresses were.
    options.roomsHost = "192.168.1.2";
    options.basePort = 7100;
    std::string error;
    const std::vector<HubRoom> rooms = readHubVenue(options, error);
    ASSERT_EQ(rooms.size(), 2u) << error;
    std::ostringstream printed;
    printHubVenue(printed, options, rooms);
    const std::vector<VenueRoom> back = parseVenue(printed.str(), error);
    ASSERT_EQ(back.size(), 2u) << error << "\n" << printed.str();
    EXPECT_EQ(back[0].name, "A101");
    EXPECT_EQ(back[0].address, "tcp://192.168.1.2:7100");
    EXPECT_EQ(back[1].address, "tcp://192.168.1.2:7101");
}

TEST_F(VenueFileTest, AVenueThatCannotBeHeldIsRefusedWithItsReason) {
    // Two rooms from base port 65535 would need port 65536, past the port range, so the venue is
    // refused.
    const struct {
        const char* what;
        std::string text;
        int basePort;
        std::string error;
    } cases[] = {
        {"malformed line", "A101\n", 7001, "line 1: expected NAME ADDRESS"},
        {"a name twice", "A tcp://h:1\nA tcp://h:2\n", 7001, "line 2: room 'A' is already"},
        {"ports past 65535", "A tcp://h:1\nB tcp://h:2\n", 65535, "--base-port 65535 leaves"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        HubOptions options;
        options.venueFile = file.string();
        options.basePort = c.basePort;
        std::string error;
        EXPECT_TRUE(readHubVenue(options, error).empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace
} // namespace kesmo::hubapp

/*
 * Entry point of the hub. It parses options and reads the venue, then prints the venue, sets a PIN
 * from standard input, or runs the service. The state folder holds the pins and log.sqlite. When
 * running, it starts the rooms and their ports, then the API server, which reads the service, pins
 * and log, and blocks until SIGTERM or SIGINT. It then stops the server before the service. Exit
 * code 2 marks usage and PIN errors, 5 marks venue, state or listening failures, and 0 is success.
 */
#include "hublog/PrivateFiles.h"
#include "hubweb/ApiServer.h"
#include "hubweb/Pins.h"
#include "tools/kesmo-hub/HubOptions.h"
#include "tools/kesmo-hub/HubService.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// About a year of a busy venue's events; the oldest go first.
constexpr std::int64_t kLogRows = 1000000;

// The service runs until SIGTERM (systemd's stop) or SIGINT.
int waitForStop() {
    // sigwait only receives signals that are blocked, which main does before any thread exists;
    // the signal number is returned.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    int signal = 0;
    sigwait(&stop, &signal);
    return signal;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kesmo::hubapp;
    // Blocked before any thread starts, so that every thread leaves the signals to sigwait.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // Every thread created later inherits this mask, so the signals reach only sigwait.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // With SIGPIPE ignored, writing to a closed connection fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Skips the program name when argv has one.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    const std::optional<HubOptions> options = parseHubOptions(args, error);
    if (!options) {
        std::cerr << "kesmo-hub: " << error << "\n" << kHubUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kHubUsage;
        return 0;
    }
    if (options->version) {
        std::cout << "kesmo-hub " << KESMO_VERSION << "\n";
        return 0;
    }
    std::vector<HubRoom> rooms = readHubVenue(*options, error);
    // readHubVenue returns no rooms only on an error, and parseVenue treats an empty venue as an
    // error too, so error is always set here.
    if (rooms.empty()) {
        std::cerr << "kesmo-hub: " << error << "\n";
        return 5;
    }
    if (options->printVenue) {
        printHubVenue(std::cout, *options, rooms);
        return 0;
    }
    const std::filesystem::path state = hubStateFolder(*options);
    if (!kesmo::ensurePrivateFolder(state, &error)) {
        std::cerr << "kesmo-hub: " << state.string() << ": " << error << "\n";
        return 5;
    }
    const std::unique_ptr<kesmo::Pins> pins = kesmo::Pins::open(state / "pins", &error);
    if (!pins) {
        std::cerr << "kesmo-hub: " << error << "\n";
        return 5;
    }
    if (!options->setPinRole.empty()) {
        std::string pin;
        // The PIN is one line of standard input; a trailing carriage return from CRLF input is
        // dropped.
        std::getline(std::cin, pin);
        if (!pin.empty() && pin.back() == '\r')
            pin.pop_back();
        if (!pins->setPin(*kesmo::roleFromName(options->setPinRole), pin, &error)) {
            std::cerr << "kesmo-hub: " << error << "\n";
            return 2;
        }
        std::cout << "the " << options->setPinRole << " PIN is set\n";
        return 0;
    }
    const std::unique_ptr<kesmo::HubLog> log =
        kesmo::HubLog::open(state / "log.sqlite", kLogRows, &error);
    if (!log) {
        std::cerr << "kesmo-hub: " << error << "\n";
        return 5;
    }

    HubService service(std::move(rooms), std::cerr, log.get());
    kesmo::ApiOptions api;
    api.host = options->listenHost;
    api.port = static_cast<unsigned short>(options->listenPort);
    // The rooms and their ports first: the API reads them from its own thread.
    if (!service.start(options->roomsHost, options->allow, &error)) {
        std::cerr << "kesmo-hub: " << error << "\n";
        return 5;
    }
    kesmo::ApiServer server(api, service, *pins, *log);
    if (!server.start(&error)) {
        std::cerr << "kesmo-hub: the API cannot listen on " << options->listenHost << ':'
                  << options->listenPort << ": " << error << "\n";
        // The rooms are already running, so they are stopped before exiting.
        service.stop();
        return 5;
    }
    std::cerr << "kesmo-hub: " << service.states().size() << " rooms; the API on "
              << options->listenHost << ':' << server.port() << std::endl;
    // Without a staff or technician PIN the API has nobody to admit.
    if (!pins->hasPin(kesmo::Role::Staff) && !pins->hasPin(kesmo::Role::Technician))
        std::cerr << "kesmo-hub: no PIN is set, so nobody can log in: kesmo-hub "
                  << options->venueFile << " --set-pin staff" << std::endl;
    waitForStop();
    // The server stops first, since it reads from the service.
    server.stop();
    service.stop();
    return 0;
}

#include "tools/kesmo-hub/HubOptions.h"
#include "tools/kesmo-hub/HubService.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The service runs until SIGTERM (systemd's stop) or SIGINT.
int waitForStop() {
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
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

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
    if (rooms.empty()) {
        std::cerr << "kesmo-hub: " << error << "\n";
        return 5;
    }
    if (options->printVenue) {
        printHubVenue(std::cout, *options, rooms);
        return 0;
    }
    HubService service(std::move(rooms), std::cerr);
    service.start();
    std::cerr << "kesmo-hub: " << service.rooms().size() << " rooms\n";
    waitForStop();
    service.stop();
    return 0;
}

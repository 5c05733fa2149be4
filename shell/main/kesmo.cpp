/*
 * Parses the arguments, handles help, version and usage errors, checks for a display, then runs
 * the application. The exit code is 0 for help and version, 2 for bad options, 1 when no display
 * is found, and otherwise whatever the event loop returns.
 */
#include "shell/KesmoApp.h"
#include "shell/KesmoOptions.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // The program name is skipped only when argc is positive, so an empty argv gives no arguments.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const kesmo::KesmoOptions options = kesmo::parseKesmoOptions(arguments);
    switch (options.action) {
    case kesmo::KesmoOptions::Action::Help:
        std::fputs(kesmo::kesmoHelpText().c_str(), stdout);
        return 0;
    case kesmo::KesmoOptions::Action::Version:
        std::fputs(kesmo::kesmoVersionText().c_str(), stdout);
        return 0;
    case kesmo::KesmoOptions::Action::Error:
        std::fprintf(stderr, "kesmo: %s\nTry 'kesmo --help'.\n", options.error.c_str());
        return 2;
    case kesmo::KesmoOptions::Action::Run:
        break;
    }
    // displayMissing is handed a lookup over the process environment rather than reading it
    // itself.
    if (kesmo::displayMissing(arguments, [](const char* name) { return std::getenv(name); })) {
        std::fprintf(stderr, "kesmo: %s\n", kesmo::kNoDisplayText);
        return 1;
    }
    kesmo::KesmoApp app(argc, argv, options);
    return app.exec();
}

#include "shell/KesmoApp.h"
#include "shell/KesmoOptions.h"

#include <cstdio>

int main(int argc, char** argv) {
    const kesmo::KesmoOptions options =
        kesmo::parseKesmoOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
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
    kesmo::KesmoApp app(argc, argv, options);
    return app.exec();
}

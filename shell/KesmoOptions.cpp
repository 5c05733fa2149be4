/*
 * Reads the editor's command line into a KesmoOptions and checks, before Qt starts, whether the
 * chosen window system has a display to open on; it also supplies the help and version texts.
 * parseKesmoOptions walks the arguments once and stops at the first help, version or bad argument.
 * It skips Qt's own options and their values, which QApplication reads from the same command line.
 * displayMissing takes the platform from -platform, else QT_QPA_PLATFORM, else the built-in
 * default, and tests each listed platform against its display variable.
 */
#include "shell/KesmoOptions.h"

#include "platform/NetworkLine.h"
#include "platform/WindowSystem.h"

namespace kesmo {

namespace {

// Options that QApplication takes, with whether a value follows.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true},    {"-style", true},
    {"-stylesheet", true},      {"-display", true},
    {"-geometry", true},        {"-reverse", false},
    {"-session", true},         {"-widgetcount", false},
    {"-nograb", false},         {"-dograb", false},
    {"-sync", false},
};

// Matches both "-style" and "--style", since the second test adds one more dash; null for anything
// else sends the argument to the unknown-argument error.
const QtOption* qtOption(const std::string& argument) {
    for (const QtOption& option : kQtOptions)
        if (argument == option.name || argument == std::string("-") + option.name)
            return &option;
    return nullptr;
}

// Everything parsed before the failure is dropped, so an error never comes with a partial result.
KesmoOptions failure(std::string text) {
    KesmoOptions options;
    options.action = KesmoOptions::Action::Error;
    options.error = std::move(text);
    return options;
}

} // namespace

KesmoOptions parseKesmoOptions(const std::vector<std::string>& arguments) {
    KesmoOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // --name VALUE and --name=VALUE alike.
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            // The separated form consumes the next argument by advancing the loop's index; if
            // there is none the value is missing.
            if (argument == name) {
                if (i + 1 >= arguments.size())
                    return std::nullopt;
                return arguments[++i];
            }
            // Reached only when named() saw "name=", so this skips the name and the '=':
            // "--port=ttyUSB0" gives "ttyUSB0", "--port=" gives an empty string.
            return argument.substr(name.size() + 1);
        };
        auto named = [&](const std::string& name) {
            // A prefix test that needs the '=', so "--portal" is not taken for --port.
            return argument == name || argument.rfind(name + "=", 0) == 0;
        };
        // Returns at once, so arguments after it are never checked: "--help --bogus" still gives
        // Help.
        if (argument == "--help" || argument == "-h") {
            options.action = KesmoOptions::Action::Help;
            return options;
        }
        if (argument == "--version") {
            options.action = KesmoOptions::Action::Version;
            return options;
        }
        if (named("--port")) {
            const std::optional<std::string> port = value("--port");
            if (!port || port->empty())
                return failure("--port needs a port name, path or address");
            if (const std::string problem = portNameProblem(*port); !problem.empty())
                return failure("--port " + *port + ": " + problem);
            // A later --port replaces an earlier one.
            options.port = *port;
        } else if (named("--language")) {
            const std::optional<std::string> language = value("--language");
            // A missing value compares unequal to both texts and fails; matching is exact, so "ZH"
            // fails too.
            if (language == "zh")
                options.languageFlag = 1;
            else if (language == "en")
                options.languageFlag = 0;
            else
                return failure("--language takes zh or en");
        } else if (const QtOption* qt = qtOption(argument)) {
            // If the value-taking option is last, the extra step just ends the loop.
            if (qt->takesValue)
                ++i;
        } else {
            return failure("unknown argument: " + argument);
        }
    }
    return options;
}

bool displayMissing(const std::vector<std::string>& arguments, const EnvironmentLookup& lookup) {
    const auto set = [&](const char* name) {
        const char* value = lookup(name);
        return value != nullptr && *value != '\0';
    };
    std::string platforms;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // An X display named on the command line.
        if ((a == "-display" || a == "--display") && i + 1 < arguments.size())
            return false;
        // The search goes on, so the last -platform given wins.
        if ((a == "-platform" || a == "--platform") && i + 1 < arguments.size())
            platforms = arguments[i + 1];
    }
    if (platforms.empty() && set("QT_QPA_PLATFORM"))
        platforms = lookup("QT_QPA_PLATFORM");
    if (platforms.empty())
        platforms = kDefaultQtPlatform;
    // A list of platforms is tried in turn, each "name:options".
    std::size_t start = 0;
    // The `<=` lets the entry after the last ';' be read: "wayland;xcb" yields "wayland", then
    // "xcb", then start 12 exceeds size 11 and the loop stops.
    while (start <= platforms.size()) {
        std::size_t end = platforms.find(';', start);
        if (end == std::string::npos)
            end = platforms.size();
        const std::string entry = platforms.substr(start, end - start);
        // Options after ':' are dropped: "xcb:foo" tests as "xcb".
        const std::string name = entry.substr(0, entry.find(':'));
        start = end + 1;
        if (name.empty())
            continue;
        if (name == "xcb") {
            if (set("DISPLAY"))
                return false;
        } else if (name.rfind("wayland", 0) == 0) {
            if (set("WAYLAND_DISPLAY"))
                return false;
        } else {
            // offscreen, minimal, vnc, eglfs, linuxfb and the like need no display server.
            return false;
        }
    }
    // Only when every listed platform needed a display server and none was named.
    return true;
}

std::string kesmoHelpText() {
    return "Usage: kesmo [--port P] [--language zh|en]\n"
           "The editor of the Velqor SV karaoke audio processor. It looks for the processor\n"
           "when it starts and keeps it in step with every edit.\n"
           "\n"
           "Options:\n"
           "  --port P          try P first: a port name (ttyUSB0), a path or a network\n"
           "                    address (tcp://HOST:PORT, rfc2217://HOST:PORT)\n"
           "  --language zh|en  show Chinese or English texts (the language button's last\n"
           "                    choice is remembered; at first Chinese on a zh_CN locale)\n"
           "  --version         print the version and exit\n"
           "  --help            print this text and exit\n"
           "\n"
           "Ports are looked for in KESMO_PORTS, then among the serial ports, then among the\n"
           "CH9326 USB bridges.\n";
}

// KESMO_VERSION joins the neighbouring literals at compile time, so it must expand to a string
// literal.
std::string kesmoVersionText() {
    return "kesmo " KESMO_VERSION "\n";
}

} // namespace kesmo

/*
 * Turns kesmo-hub's command line into HubOptions in one pass. Each option takes its value from the
 * next argument, and the single non-option argument names the venue file. The first mistake stops
 * the parse, with a message in error and nullopt returned. A repeated option overrides the earlier
 * one, except --allow, whose addresses accumulate.
 */
#include "tools/kesmo-hub/HubOptions.h"

#include <algorithm>
#include <charconv>

namespace kesmo::hubapp {

namespace {

// The whole text must be a decimal number from lowest to 65535. A leading minus parses but fails
// the range check, and spaces or a plus sign are refused. "8470" gives 8470, while "84x" and
// "70000" give nullopt.
std::optional<int> portNumber(std::string_view text, int lowest = 1) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lowest || value > 65535)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<HubOptions> parseHubOptions(std::span<const std::string> args, std::string& error) {
    HubOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read the
        // value again as an option. At the end of the arguments it sets error and returns null
        // instead.
        const auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--print-venue") {
            o.printVenue = true;
        } else if (a == "--listen") {
            const std::string* v = value();
            if (v == nullptr)
                return std::nullopt;
            // The last colon splits host from port, so an IPv6 host keeps its inner colons:
            // "[::1]:8470" splits into "[::1]" and 8470. No colon, or an empty host as in ":8470",
            // is refused, while port 0 is accepted.
            const std::size_t colon = v->rfind(':');
            const auto port = colon == std::string::npos
                                  ? std::nullopt
                                  : portNumber(std::string_view(*v).substr(colon + 1), 0);
            if (colon == 0 || !port) {
                error = "--listen expects HOST:PORT, not '" + *v + "'";
                return std::nullopt;
            }
            o.listenHost = v->substr(0, colon);
            // [::1]:8470 names an IPv6 address.
            if (o.listenHost.size() > 2 && o.listenHost.front() == '[' &&
                o.listenHost.back() == ']')
                o.listenHost = o.listenHost.substr(1, o.listenHost.size() - 2);
            o.listenPort = *port;
        } else if (a == "--rooms-listen") {
            const std::string* v = value();
            if (v == nullptr)
                return std::nullopt;
            if (v->empty()) {
                error = "--rooms-listen expects an address";
                return std::nullopt;
            }
            o.roomsHost = *v;
        } else if (a == "--base-port") {
            const std::string* v = value();
            if (v == nullptr)
                return std::nullopt;
            // Port 0 is accepted here, as it is for --listen.
            const auto port = portNumber(*v, 0);
            if (!port) {
                error = "--base-port expects a port number, not '" + *v + "'";
                return std::nullopt;
            }
            o.basePort = *port;
        } else if (a == "--allow") {
            const std::string* v = value();
            if (v == nullptr)
                return std::nullopt;
            std::size_t start = 0;
            // Splits on commas, dropping empty pieces, so "a,,b," gives a and b. After the last
            // piece, start passes size() and the loop ends. A value made only of commas adds
            // nothing, and is refused unless an earlier --allow already added addresses.
            while (start <= v->size()) {
                const std::size_t comma = std::min(v->find(',', start), v->size());
                if (comma > start)
                    o.allow.push_back(v->substr(start, comma - start));
                start = comma + 1;
            }
            if (o.allow.empty()) {
                error = "--allow expects client addresses";
                return std::nullopt;
            }
        } else if (a == "--state-dir") {
            const std::string* v = value();
            if (v == nullptr)
                return std::nullopt;
            o.stateDir = *v;
        } else if (a == "--set-pin") {
            const std::string* v = value();
            if (v == nullptr)
                return std::nullopt;
            if (*v != "staff" && *v != "technician") {
                error = "--set-pin expects staff or technician, not '" + *v + "'";
                return std::nullopt;
            }
            o.setPinRole = *v;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (o.venueFile.empty()) {
            o.venueFile = a;
        } else {
            error = "one venue file only";
            return std::nullopt;
        }
    }
    // --help and --version need no venue file, but --print-venue and --set-pin still do.
    if (o.venueFile.empty() && !o.help && !o.version) {
        error = "no venue file";
        return std::nullopt;
    }
    return o;
}

} // namespace kesmo::hubapp

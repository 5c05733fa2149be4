/*
 * Parses the tool's command line and dispatches to one entry of a command table. runCli sorts the
 * arguments into global options, command options from a second table, and positional words. It
 * then checks them in a fixed order before calling the command's run function with an Invocation
 * holding the operands, options and output streams. Option errors come first, then --version, then
 * the command; --help prints either the program's help or the command's. Each usage error prints
 * the program and command name with the message, then a usage line, and returns kExitUsage.
 */
#include "tools/kesmo-cli/Cli.h"

#include "platform/NetworkLine.h"
#include "tools/kesmo-cli/DeviceCommands.h"
#include "tools/kesmo-cli/EqCommands.h"
#include "tools/kesmo-cli/FileCommands.h"
#include "tools/kesmo-cli/SetArguments.h"
#include "tools/kesmo-cli/Venue.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kesmo::cli {

namespace {

// Every ADDRESS=VALUE is parsed before applySetWrites runs, so one bad operand stops the command
// with a usage error before any write.
int runSet(Invocation& inv) {
    if (inv.operands.empty())
        return usageError(inv, "expects ADDRESS=VALUE...");
    const SetArguments parsed = parseSetArguments(inv.operands);
    if (!parsed.ok())
        return usageError(inv, parsed.error);
    return applySetWrites(inv, parsed.writes);
}

constexpr std::string_view kDumpDetails =
    "Prints every named field as PATH = CODE (VALUE), VALUE in the field's display scale.\n"
    "A .dia file gives system.FIELD for its system block and the mode's fields as they\n"
    "are named (name, musicLeft.eq[0].freq, scene[2].rearL.delay ...). A .dat file gives\n"
    "header.FIELD (the header system block), mode[1].PATH .. mode[21].PATH, bankLoadedFlag,\n"
    "and in the newer layout modeSystem[1].FIELD .. modeSystem[21].FIELD.\n"
    "A path containing .dat is an all-modes file, one containing .dia a single-mode file;\n"
    "otherwise the length decides.\n";

constexpr std::string_view kDiffDetails =
    "Prints the fields that differ as PATH = A -> B, named as by dump; a field only one\n"
    "file has shows \"absent\" on the other side. Both files must be of the same kind.\n";

constexpr std::string_view kSetDetails =
    "ADDRESS is a field path as dump names the working mode's fields (musicLeft.eq[0].gain,\n"
    "system.micVolume) or a raw byte: image[N] (0..2711) or system[N] (0..65).\n"
    "VALUE is decimal or 0x-hex and must lie in the range the pages allow; for a text field\n"
    "(name, system.panelPassword, system.systemPassword) VALUE is the text, padded with\n"
    "spaces. Every argument is checked before the device is contacted.\n";

constexpr std::string_view kStatusDetails =
    "Prints \"identity PER_MODE,STORE_ALLOWED\" (the identity flags), \"mode N\" (the working\n"
    "mode's number) and \"name TEXT\" (its name).\n";

// Adding a command is one line here.
constexpr std::array kCommands = {
    Command{"dump", "FILE", "show every field of a .dia or .dat file", kDumpDetails, runDump},
    Command{"diff", "FILE_A FILE_B", "show the fields in which two preset files differ",
            kDiffDetails, runDiff},
    Command{"ports", "", "list the candidate ports", "", runPorts},
    Command{"read", "FILE", "read the device's working mode into a .dia file", "", runRead},
    Command{"write", "FILE", "send a .dia file to the device's working mode", "", runWrite},
    Command{"set", "ADDRESS=VALUE...", "change fields of the device's working mode", kSetDetails,
            runSet},
    Command{"backup", "FILE", "read every stored mode of the device into a .dat file", "",
            runBackup},
    Command{"restore", "FILE", "send the stored modes of a .dat file to the device", "",
            runRestore},
    Command{"status", "", "show whether the device answers, its identity and working mode",
            kStatusDetails, runStatus},
    Command{"venue", "FILE COMMAND [ARGS]", "run a command on every room of a venue", kVenueDetails,
            runVenue},
    Command{"eq-import", "CHANNEL FILE.txt [--into PRESET.dia]",
            "put a room EQ filter file into a channel's EQ bands", kEqImportDetails, runEqImport},
    Command{"eq-fit",
            "CHANNEL MEASUREMENT.txt [--measured-through flat|current|FILE.dia] "
            "[--target FILE] [--range LO-HI] [--max-boost DB] [--max-cut DB] [--into PRESET.dia]",
            "fit a channel's EQ bands to a room measurement", kEqFitDetails, runEqFit},
    Command{"eq-export", "CHANNEL [--from PRESET.dia] OUT.txt",
            "write a channel's EQ bands as a room EQ filter file", kEqExportDetails, runEqExport},
};

// The options with a value that only one command takes.
struct CommandOption {
    std::string_view command;
    std::string_view option;
    std::string_view value; // what it takes, for the message when it is missing
    bool flag = false;      // takes no value
};
// An option name may serve several commands (--into for eq-import and eq-fit); commandOptionNamed
// returns the first matching entry, and its value text and flag then apply whichever command is
// given.
constexpr std::array kCommandOptions = {
    CommandOption{"eq-import", "--into", "a file"},
    CommandOption{"eq-export", "--from", "a file"},
    CommandOption{"venue", "--jobs", "a number"},
    CommandOption{"venue", "--rooms", "room names"},
    CommandOption{"venue", "--time-limit", "a number of seconds"},
    CommandOption{"venue", "--json", "", true},
    CommandOption{"eq-fit", "--into", "a file"},
    CommandOption{"eq-fit", "--target", "a file"},
    CommandOption{"eq-fit", "--range", "a range LO-HI in Hz"},
    CommandOption{"eq-fit", "--max-boost", "a number of dB"},
    CommandOption{"eq-fit", "--max-cut", "a number of dB"},
    CommandOption{"eq-fit", "--measured-through", "flat, current or a .dia file"},
};

// The option "--into" for "--into" and "--into=X"; nullptr for any other argument.
const CommandOption* commandOptionNamed(std::string_view arg) {
    // A flag matches only its bare name; an option with a value also matches NAME=VALUE. The '='
    // test keeps a longer option sharing the prefix from matching: "--intox" is no match, while
    // "--into=" matches with an empty value that runCli reports as missing.
    for (const CommandOption& o : kCommandOptions)
        if (arg == o.option || (!o.flag && arg.starts_with(o.option) &&
                                arg.size() > o.option.size() && arg[o.option.size()] == '='))
            return &o;
    return nullptr;
}

// An error when the command does not take one of the options, or one is given twice.
std::string commandOptionError(const Invocation& inv) {
    // Options are gathered before the command is known, so here they are checked against it: one
    // listed only for another command is reported as unknown, and a repeat is found by searching
    // the entries before it.
    const auto& given = inv.options.commandOptions;
    for (auto it = given.begin(); it != given.end(); ++it) {
        const bool taken = std::any_of(kCommandOptions.begin(), kCommandOptions.end(),
                                       [&](const CommandOption& o) {
                                           return o.command == inv.command && o.option == it->first;
                                       });
        if (!taken)
            return "unknown option " + it->first;
        if (std::any_of(given.begin(), it, [&](const auto& g) { return g.first == it->first; }))
            return it->first + " given twice";
    }
    return {};
}

constexpr std::string_view kOptionsHelp =
    "Options (with any command):\n"
    "  --port P    use port P: a name (ttyUSB0; COM3 on Windows), a path (/dev/pts/3;\n"
    "              \\\\.\\COM12 on Windows) or a network address,\n"
    "              tcp://HOST:PORT (raw TCP) or rfc2217://HOST:PORT (telnet, RFC 2217);\n"
    "              HOST is a name, an IPv4 address or an IPv6 one in brackets ([::1])\n"
    "  --trace     show the frames exchanged\n"
    "  --quiet     no progress bar (it shows on a terminal for read, write, backup,\n"
    "              restore and venue)\n"
    "  --help, -h  show this help\n"
    "  --version   show the program's version\n"
    "Without --port the ports of KESMO_PORTS come first: split on \";\" and white space when\n"
    "it holds either or an address, else on \":\"; an entry with a scheme is an address,\n"
    "one holding \"/\" a path, any other a name under /dev.\n";

constexpr std::string_view kExitHelp = "Exit status: 0 done, 2 usage, 3 no device answered,\n"
                                       "4 link lost during the work, 5 file error,\n"
                                       "6 venue: some rooms failed.\n";

void printUsageLine(std::ostream& os, const Command& c) {
    os << "Usage: " << kProgramName << " " << c.name << " [--port P] [--trace] [--quiet]";
    if (!c.operands.empty())
        os << " " << c.operands;
    os << "\n";
}

void printProgramHelp(std::ostream& os) {
    os << "Usage: " << kProgramName
       << " [--port P] [--trace] [--quiet] COMMAND [ARGS]\n\nCommands:\n";
    for (const Command& c : kCommands) {
        std::string head = std::string(c.name);
        if (!c.operands.empty())
            head += " " + std::string(c.operands);
        // Pads name and operands to 28 columns before the summary: "dump FILE" is 9 characters and
        // gets 19 spaces, and a head of 28 or more gets one space.
        os << "  " << head << std::string(head.size() < 28 ? 28 - head.size() : 1, ' ') << c.summary
           << "\n";
    }
    os << "\n" << kOptionsHelp << "\n" << kExitHelp;
}

void printCommandHelp(std::ostream& os, const Command& c) {
    printUsageLine(os, c);
    std::string summary(c.summary);
    // Capitalises the first letter to make a sentence; every summary in the table is non-empty,
    // which summary[0] relies on.
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    os << summary << ".\n";
    if (!c.details.empty())
        os << "\n" << c.details;
    os << "\n" << kOptionsHelp << "\n" << kExitHelp;
}

} // namespace

// Returns the value of the first entry with that name, or empty when the option is absent; a flag
// reads as "1", and runCli rejects repeats before any command runs.
std::string commandOption(const Options& options, std::string_view name) {
    for (const auto& [option, value] : options.commandOptions)
        if (option == name)
            return value;
    return {};
}

std::span<const Command> commands() {
    return kCommands;
}

const Command* findCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (c.name == name)
            return &c;
    return nullptr;
}

// The message goes to the error stream as PROGRAM COMMAND: MESSAGE, or PROGRAM: MESSAGE when no
// command was recognised.
void report(const Invocation& inv, std::string_view message) {
    inv.err << kProgramName;
    if (!inv.command.empty())
        inv.err << " " << inv.command;
    inv.err << ": " << message << "\n";
}

int usageError(const Invocation& inv, std::string_view message) {
    report(inv, message);
    if (const Command* c = findCommand(inv.command))
        printUsageLine(inv.err, *c);
    else
        inv.err << "Try '" << kProgramName << " --help'.\n";
    return kExitUsage;
}

int runCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // The command is filled in only once the first word is known to name a command, and the
    // operands only just before the command runs.
    Invocation inv{{}, {}, {}, out, err};
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::string optionError;
    std::vector<std::string> words;
    // The loop stops at the first option error, so later arguments are never looked at.
    for (std::size_t i = 0; i < args.size() && optionError.empty(); ++i) {
        const std::string& a = args[i];
        // After "--" every argument is a word; so is a lone "-" or anything not starting with '-'.
        // Words and options may mix in any order, as in "dump --trace f.dia".
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            words.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--trace") {
            inv.options.trace = true;
        } else if (a == "--quiet") {
            inv.options.quiet = true;
        } else if (a == "--port" || a.starts_with("--port=")) {
            if (a == "--port")
                inv.options.port = i + 1 < args.size() ? args[++i] : std::string();
            else
                inv.options.port = a.substr(a.find('=') + 1);
            if (inv.options.port.empty())
                optionError = "--port needs a port";
            else if (const std::string problem = portNameProblem(inv.options.port);
                     !problem.empty())
                optionError = "--port " + inv.options.port + ": " + problem;
        } else if (const CommandOption* option = commandOptionNamed(a)) {
            const std::string_view name = option->option;
            std::string value;
            // A flag stores "1" so that its value is never empty and never read as missing.
            if (option->flag)
                value = "1";
            else if (a == name)
                value = i + 1 < args.size() ? args[++i] : std::string();
            else
                value = a.substr(name.size() + 1);
            if (value.empty())
                optionError = std::string(name) + " needs " + std::string(option->value);
            else
                inv.options.commandOptions.emplace_back(name, std::move(value));
        } else {
            optionError = "unknown option " + a;
        }
    }
    // The command is looked up before an option error is reported, so the message and usage line
    // can name it.
    const Command* command = words.empty() ? nullptr : findCommand(words.front());
    if (command)
        inv.command = command->name;
    if (!optionError.empty())
        return usageError(inv, optionError);
    // --version is ignored when --help is also given; on its own it skips the command checks that
    // follow.
    if (version && !help) {
        out << kProgramName << " " << KESMO_VERSION << "\n";
        return kExitDone;
    }
    if (words.empty()) {
        if (help) {
            printProgramHelp(out);
            return kExitDone;
        }
        return usageError(inv, "no command given");
    }
    if (!command)
        return usageError(inv, "unknown command '" + words.front() + "'");
    // Command options are checked only once the command is known, since what each accepts depends
    // on it.
    if (const std::string error = commandOptionError(inv); !error.empty())
        return usageError(inv, error);
    // Command help is printed before any operand is looked at, so wrong operands do not stop it.
    if (help) {
        printCommandHelp(out, *command);
        return kExitDone;
    }
    inv.operands.assign(words.begin() + 1, words.end());
    return command->run(inv);
}

} // namespace kesmo::cli

#include "tools/kesmo-cli/Venue.h"

#include "connection/ConnectionTexts.h"
#include "model/Presets.h"
#include "model/WorkingModel.h"
#include "platform/NetworkLine.h"
#include "tools/kesmo-cli/DeviceCommands.h"
#include "tools/kesmo-cli/Progress.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace kesmo::cli {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

std::string selfProgram() {
    if (!deviceEnvironment().program.empty())
        return deviceEnvironment().program;
    const fs::path self = ownProgram();
    return self.empty() ? std::string(kProgramName) : self.string();
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

enum class Work { Status, Backup, Restore, Apply, Diff };

struct WorkInfo {
    std::string_view name;
    Work work;
    bool takesOperand;
    std::chrono::seconds limit;
};
constexpr WorkInfo kWorks[] = {
    {"status", Work::Status, false, std::chrono::seconds(30)},
    {"backup", Work::Backup, true, std::chrono::seconds(150)},
    {"restore", Work::Restore, true, std::chrono::seconds(150)},
    {"apply", Work::Apply, true, std::chrono::seconds(90)},
    {"diff", Work::Diff, true, std::chrono::seconds(30)},
};

struct RoomResult {
    bool ok = false;
    std::string reason;
    std::chrono::milliseconds took{0};
    // status
    std::string identity, mode, modeName;
    // diff
    std::vector<std::string> differences;
};

// The reason a child gives on its error stream, else one for its exit status.
std::string reasonOf(const ChildRun& run, std::chrono::milliseconds limit) {
    if (run.timedOut)
        return "no result within " + std::to_string(limit.count() / 1000) + " s";
    std::istringstream err(run.err);
    std::string line, last;
    while (std::getline(err, line))
        if (!line.empty())
            last = line;
    if (const std::size_t colon = last.find(": ");
        last.starts_with(kProgramName) && colon != std::string::npos)
        last = last.substr(colon + 2);
    if (!last.empty())
        return last;
    switch (run.status) {
    case kExitNoDevice:
        return "no device answered";
    case kExitLinkLost:
        return "the link was lost";
    case kExitFileError:
        return "file error";
    default:
        return "exit status " + std::to_string(run.status);
    }
}

// The preset as the program sends it: the file's system block, and its image with the link
// copies and the checksum the program recomputes. `apply` expects this back, and `diff` compares
// with it, so the two agree on what a room holding the preset is.
using PresetBytes = std::vector<std::uint8_t>;

bool presetAsSent(const std::string& preset, PresetBytes& out) {
    const FileBytes file = readWholeFile(preset);
    auto parsed = std::make_unique<SingleModeFile>();
    if (file.status != PresetStatus::Done || !parseSingleMode(file.bytes, *parsed))
        return false;
    auto store = std::make_unique<ParamStore>();
    store->working.load(parsed->image);
    applyWorkingLinks(*store);
    store->working.setByte(layout::image::kFileSum, imageSum(store->working));
    out.assign(parsed->system.begin(), parsed->system.end());
    out.resize(kSingleModeFileSize);
    store->working.read(0, std::span(out).subspan(layout::kSystemBlockSize));
    return true;
}

// The bytes diff leaves out: the scene the processor reports and its current mode, which a
// written preset never changes, and the checksum, which follows the other bytes (apply checks
// it as sent).
void takeRoomOwnBytes(const SingleModeFile& room, PresetBytes& preset) {
    preset[layout::system::kCurrentMode] = room.system[layout::system::kCurrentMode];
    preset[layout::kSystemBlockSize + layout::image::kFileSum] =
        room.image[layout::image::kFileSum];
    preset[layout::kSystemBlockSize + layout::image::kSceneSelect] =
        room.image[layout::image::kSceneSelect];
}

// The message of a command run in this process, without the program's prefix.
std::string messageOf(const std::string& err) {
    std::string line = err.substr(0, err.find('\n'));
    if (const std::size_t colon = line.find(": ");
        line.starts_with(kProgramName) && colon != std::string::npos)
        line = line.substr(colon + 2);
    return line;
}

class VenueRun {
public:
    VenueRun(Invocation& inv, Work work, std::string operand, std::vector<Room> rooms,
             std::chrono::milliseconds limit)
        : m_inv(inv), m_work(work), m_operand(std::move(operand)), m_rooms(std::move(rooms)),
          m_limit(limit), m_results(m_rooms.size()), m_program(selfProgram()),
          m_progress(inv.err, progressShown(inv.options)) {}

    void run(unsigned jobs) {
        m_progress.start(static_cast<int>(m_rooms.size()), "rooms");
        std::vector<std::thread> workers;
        const auto count = std::min<std::size_t>(jobs, m_rooms.size());
        for (std::size_t i = 0; i < count; ++i)
            workers.emplace_back([this] { work(); });
        for (std::thread& t : workers)
            t.join();
        m_progress.finish();
    }
    const std::vector<RoomResult>& results() const { return m_results; }

private:
    void work() {
        for (;;) {
            const std::size_t i = m_next++;
            if (i >= m_rooms.size())
                return;
            const auto start = Steady::now();
            RoomResult result = runRoom(m_rooms[i], start + m_limit);
            result.took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start);
            std::lock_guard lock(m_mutex);
            m_results[i] = std::move(result);
            const RoomResult& r = m_results[i];
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f s",
                          static_cast<double>(r.took.count()) / 1000.0);
            m_progress.note(m_rooms[i].name + ": " + (r.ok ? "done" : "failed: " + r.reason) +
                            " (" + seconds + ")");
            m_progress.step(1);
        }
    }

    ChildRun child(const Room& room, std::vector<std::string> args, Steady::time_point deadline) {
        args.insert(args.begin(), {"--port", room.address, "--quiet"});
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        return runChild(m_program, args, std::max(left, std::chrono::milliseconds(1)));
    }

    RoomResult runRoom(const Room& room, Steady::time_point deadline) {
        RoomResult result;
        const auto failed = [&](const ChildRun& run) {
            result.reason = reasonOf(run, m_limit);
            return result;
        };
        switch (m_work) {
        case Work::Status: {
            const ChildRun run = child(room, {"status"}, deadline);
            if (run.status != 0)
                return failed(run);
            std::istringstream lines(run.out);
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with("identity "))
                    result.identity = line.substr(9);
                else if (line.starts_with("mode "))
                    result.mode = line.substr(5);
                else if (line.starts_with("name "))
                    result.modeName = line.substr(5);
            }
            break;
        }
        case Work::Backup:
        case Work::Restore: {
            const std::string file = (fs::path(m_operand) / (room.name + ".dat")).string();
            const ChildRun run =
                child(room, {m_work == Work::Backup ? "backup" : "restore", file}, deadline);
            if (run.status != 0)
                return failed(run);
            break;
        }
        case Work::Apply:
        case Work::Diff: {
            if (m_work == Work::Apply)
                if (const ChildRun run = child(room, {"write", m_operand}, deadline);
                    run.status != 0)
                    return failed(run);
            const std::string readBack = scratchFile(room, "device");
            if (const ChildRun run = child(room, {"read", readBack}, deadline); run.status != 0)
                return failed(run);
            if (m_work == Work::Apply) {
                if (const std::string wrong = applyMismatch(readBack); !wrong.empty()) {
                    result.reason = wrong;
                    return result;
                }
            } else if (!diffRoom(room, readBack, result)) {
                return result;
            }
            break;
        }
        }
        result.ok = true;
        return result;
    }

    // Named by the room's place, not its name: a name holding ".dat" would make diff take the
    // file for an all-modes file.
    std::string scratchFile(const Room& room, std::string_view what) const {
        const auto index = static_cast<std::size_t>(&room - m_rooms.data());
        return (m_scratch / (std::to_string(index) + "-" + std::string(what) + ".dia")).string();
    }

    // Empty when the read-back holds the preset; else which bytes differ.
    std::string applyMismatch(const std::string& readBack) const {
        const FileBytes file = readWholeFile(readBack);
        auto parsed = std::make_unique<SingleModeFile>();
        if (file.status != PresetStatus::Done || !parseSingleMode(file.bytes, *parsed))
            return "the read-back could not be read";
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < layout::kModeImageSize; ++i) {
            if (i == layout::image::kSceneSelect ||
                parsed->image[i] == m_expected[layout::kSystemBlockSize + i])
                continue;
            if (differing++ == 0)
                first = i;
        }
        if (differing == 0)
            return {};
        return "the read-back differs from the preset in " + std::to_string(differing) +
               " bytes, the first at image[" + std::to_string(first) + "]";
    }

    // The fields in which the read-back differs from the preset as `apply` would send it.
    bool diffRoom(const Room& room, const std::string& readBack, RoomResult& result) const {
        const FileBytes file = readWholeFile(readBack);
        auto parsed = std::make_unique<SingleModeFile>();
        if (file.status != PresetStatus::Done || !parseSingleMode(file.bytes, *parsed)) {
            result.reason = "the read-back could not be read";
            return false;
        }
        PresetBytes preset = m_expected;
        takeRoomOwnBytes(*parsed, preset);
        const std::string presetPath = scratchFile(room, "preset");
        if (writeFileReplacing(presetPath, preset) != PresetStatus::Done) {
            result.reason = "cannot write " + presetPath;
            return false;
        }
        std::ostringstream out, err;
        const std::vector<std::string> args{"diff", readBack, presetPath};
        if (runCli(args, out, err) != 0) {
            result.reason = messageOf(err.str());
            return false;
        }
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            result.differences.push_back(line);
        return true;
    }

public:
    bool prepare(std::string& error) {
        if ((m_work == Work::Apply || m_work == Work::Diff) &&
            !presetAsSent(m_operand, m_expected)) {
            error = kFileContentErrorText.english;
            return false;
        }
        if (m_work == Work::Apply || m_work == Work::Diff) {
            std::error_code ec;
            m_scratch = fs::temp_directory_path(ec) /
                        ("kesmo-venue-" + std::to_string(::getpid()) + "-" +
                         std::to_string(Steady::now().time_since_epoch().count()));
            if (!fs::create_directories(m_scratch, ec)) {
                error = "cannot create " + m_scratch.string();
                return false;
            }
        }
        if (m_work == Work::Backup) {
            std::error_code ec;
            fs::create_directories(m_operand, ec);
            if (!fs::is_directory(m_operand)) {
                error = "cannot create " + m_operand;
                return false;
            }
        }
        return true;
    }
    ~VenueRun() {
        if (!m_scratch.empty()) {
            std::error_code ec;
            fs::remove_all(m_scratch, ec);
        }
    }

private:
    Invocation& m_inv;
    Work m_work;
    std::string m_operand;
    std::vector<Room> m_rooms;
    std::chrono::milliseconds m_limit;
    std::vector<RoomResult> m_results;
    std::string m_program;
    fs::path m_scratch;
    PresetBytes m_expected;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_mutex;
    ProgressBar m_progress;
};

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

void printTable(std::ostream& os, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths.resize(std::max(widths.size(), row.size()));
            widths[c] = std::max(widths[c], row[c].size());
        }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? padded(row[c], widths[c] + 2) : row[c];
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        os << line << "\n";
    }
}

std::string secondsText(std::chrono::milliseconds took) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(took.count()) / 1000.0);
    return text;
}

void printSummary(std::ostream& os, Work work, const std::vector<Room>& rooms,
                  const std::vector<RoomResult>& results) {
    std::vector<std::vector<std::string>> rows;
    if (work == Work::Status) {
        rows.push_back({"ROOM", "ANSWERS", "IDENTITY", "MODE", "NAME", "REASON"});
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            const RoomResult& r = results[i];
            rows.push_back({rooms[i].name, r.ok ? "yes" : "no", r.ok ? r.identity : "-",
                            r.ok ? r.mode : "-", r.ok ? r.modeName : "-", r.reason});
        }
    } else {
        rows.push_back(
            {"ROOM", "RESULT", "SECONDS", work == Work::Diff ? "DIFFERENCES" : "REASON"});
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            const RoomResult& r = results[i];
            rows.push_back(
                {rooms[i].name, r.ok ? "done" : "failed", secondsText(r.took),
                 r.ok && work == Work::Diff ? std::to_string(r.differences.size()) : r.reason});
        }
    }
    printTable(os, rows);
    if (work == Work::Diff)
        for (std::size_t i = 0; i < rooms.size(); ++i)
            for (const std::string& d : results[i].differences)
                os << rooms[i].name << ": " << d << "\n";
}

void printJson(std::ostream& os, std::string_view command, const std::vector<Room>& rooms,
               const std::vector<RoomResult>& results) {
    std::size_t failed = 0;
    os << "{\"command\":" << jsonString(command) << ",\"rooms\":[";
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const RoomResult& r = results[i];
        failed += r.ok ? 0 : 1;
        os << (i ? "," : "") << "{\"name\":" << jsonString(rooms[i].name)
           << ",\"address\":" << jsonString(rooms[i].address)
           << ",\"ok\":" << (r.ok ? "true" : "false") << ",\"reason\":" << jsonString(r.reason)
           << ",\"seconds\":" << secondsText(r.took);
        if (command == "status" && r.ok)
            os << ",\"identity\":" << jsonString(r.identity) << ",\"mode\":" << jsonString(r.mode)
               << ",\"modeName\":" << jsonString(r.modeName);
        if (command == "diff") {
            os << ",\"differences\":[";
            for (std::size_t d = 0; d < r.differences.size(); ++d)
                os << (d ? "," : "") << jsonString(r.differences[d]);
            os << "]";
        }
        os << "}";
    }
    os << "],\"failed\":" << failed << "}\n";
}

// The rooms --rooms names, in the file's order; empty `error` when all are known.
std::vector<Room> selectRooms(const std::vector<Room>& rooms, const std::string& list,
                              std::string& error) {
    if (list.empty())
        return rooms;
    std::vector<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    for (const std::string& name : names)
        if (std::none_of(rooms.begin(), rooms.end(),
                         [&](const Room& r) { return r.name == name; })) {
            error = "no room named '" + name + "'";
            return {};
        }
    std::vector<Room> selected;
    for (const Room& r : rooms)
        if (std::find(names.begin(), names.end(), r.name) != names.end())
            selected.push_back(r);
    return selected;
}

std::optional<unsigned> positiveNumber(const std::string& text) {
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    const unsigned value = static_cast<unsigned>(std::stoul(text));
    return value > 0 ? std::optional<unsigned>(value) : std::nullopt;
}

} // namespace

int runVenue(Invocation& inv) {
    if (inv.operands.size() < 2)
        return usageError(inv, "expects FILE COMMAND");
    const std::string& command = inv.operands[1];
    const auto info = std::find_if(std::begin(kWorks), std::end(kWorks),
                                   [&](const WorkInfo& w) { return w.name == command; });
    if (info == std::end(kWorks))
        return usageError(inv, "unknown venue command '" + command + "'");
    if (inv.operands.size() != (info->takesOperand ? 3u : 2u))
        return usageError(inv, std::string(command) + (info->takesOperand ? " expects one operand"
                                                                          : " expects no operand"));
    const std::string roomsOption = commandOption(inv.options, "--rooms");
    if (!roomsOption.empty() && info->work != Work::Apply)
        return usageError(inv, "--rooms goes with apply");
    unsigned jobs = 8;
    if (const std::string text = commandOption(inv.options, "--jobs"); !text.empty()) {
        const std::optional<unsigned> n = positiveNumber(text);
        if (!n)
            return usageError(inv, "--jobs needs a number above 0");
        jobs = *n;
    }
    std::chrono::milliseconds limit = info->limit;
    if (const std::string text = commandOption(inv.options, "--time-limit"); !text.empty()) {
        const std::optional<unsigned> n = positiveNumber(text);
        if (!n)
            return usageError(inv, "--time-limit needs a number of seconds above 0");
        limit = std::chrono::seconds(*n);
    }

    const FileBytes file = readWholeFile(inv.operands[0]);
    if (file.status != PresetStatus::Done) {
        report(inv, inv.operands[0] + ": " + kFileOpenErrorText);
        return kExitFileError;
    }
    std::string error;
    const std::vector<Room> all = parseVenue(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        error);
    if (!error.empty()) {
        report(inv, inv.operands[0] + ": " + error);
        return kExitFileError;
    }
    const std::vector<Room> rooms = selectRooms(all, roomsOption, error);
    if (!error.empty())
        return usageError(inv, error);

    VenueRun run(inv, info->work, info->takesOperand ? inv.operands[2] : std::string(), rooms,
                 limit);
    if (!run.prepare(error)) {
        report(inv, error);
        return kExitFileError;
    }
    run.run(jobs);
    if (!commandOption(inv.options, "--json").empty())
        printJson(inv.out, command, rooms, run.results());
    else
        printSummary(inv.out, info->work, rooms, run.results());
    const bool allDone = std::all_of(run.results().begin(), run.results().end(),
                                     [](const RoomResult& r) { return r.ok; });
    return allDone ? kExitDone : kExitSomeFailed;
}

} // namespace kesmo::cli

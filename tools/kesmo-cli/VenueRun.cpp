/*
 * Carries out one venue command over a list of rooms by starting this same program once per room
 * as a child process, with --port set to the room's address. runRooms builds a VenueRun, calls
 * prepare to check the operand and make any folders, then calls run. run's worker threads take
 * room indexes from a shared atomic counter and store each result at that index under a mutex. For
 * apply and diff, the preset is read once into m_expected, the bytes the program would send, and
 * each room's read-back is compared with it. diff makes that comparison by running the program's
 * own diff command inside this process. The scratch folder holding read-backs is removed when the
 * VenueRun is destroyed.
 */
#include "tools/kesmo-cli/VenueRun.h"

#include "connection/ConnectionTexts.h"
#include "model/Presets.h"
#include "model/WorkingModel.h"
#include "platform/NetworkLine.h"
#include "platform/Process.h"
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
using Room = VenueRoom;

namespace {

// Chooses the program started for each room. A program set in deviceEnvironment comes first, then
// the running executable's path, then the bare program name.
std::string selfProgram() {
    if (!deviceEnvironment().program.empty())
        return deviceEnvironment().program;
    const fs::path self = ownProgram();
    return self.empty() ? std::string(kProgramName) : self.string();
}

// The reason a child gives on its error stream, else one for its exit status.
std::string reasonOf(const ChildRun& run, std::chrono::milliseconds limit) {
    // A timeout takes precedence over any output, and reports the limit in whole seconds: 90000 ms
    // reads "no result within 90 s". Otherwise the last non-empty line of the child's error stream
    // becomes the reason, with its program-name prefix up to the first ": " removed. Only when the
    // child wrote nothing there does the exit status choose the reason.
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

// Builds the bytes the program would send: the file's system block, then the image after its link
// channels are recomputed and its checksum byte is set. The buffer is sized to a whole single-mode
// file, and the image is read into the part after the system block. Returns false when the preset
// cannot be read or parsed.
bool presetAsSent(const std::string& preset, PresetBytes& out) {
    const FileBytes file = readWholeFile(preset);
    auto parsed = std::make_unique<SingleModeFile>();
    if (file.status != PresetStatus::Done || !parseSingleMode(file.bytes, *parsed))
        return false;
    auto store = std::make_unique<ParamStore>();
    store->working.load(parsed->image);
    applyWorkingLinks(*store);
    // The checksum is set after applyWorkingLinks, so it covers the recomputed link channels.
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
    // Image offsets are shifted by the system block's size, because preset holds the system block
    // first. The current mode lies in the system block and needs no shift.
    preset[layout::system::kCurrentMode] = room.system[layout::system::kCurrentMode];
    preset[layout::kSystemBlockSize + layout::image::kFileSum] =
        room.image[layout::image::kFileSum];
    preset[layout::kSystemBlockSize + layout::image::kSceneSelect] =
        room.image[layout::image::kSceneSelect];
}

// The message of a command run in this process, without the program's prefix.
std::string messageOf(const std::string& err) {
    // Only the first line of the message is kept, whereas reasonOf takes the last line.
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
        // No more threads are started than there are rooms: with jobs 8 and 3 rooms, 3 workers
        // run. With no rooms, no thread starts and every result stays default.
        const auto count = std::min<std::size_t>(jobs, m_rooms.size());
        for (std::size_t i = 0; i < count; ++i)
            workers.emplace_back([this] { work(); });
        for (std::thread& t : workers)
            t.join();
        m_progress.finish();
    }
    const std::vector<RoomResult>& results() const { return m_results; }

    // Must be called before run, because it fills m_expected and m_scratch, which runRoom needs
    // for apply and diff. Backup creates its destination folder, and a folder that already exists
    // passes. Restore prepares nothing here, so a missing folder shows up as each room's child
    // failing.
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
            // create_directories also returns false when the folder already exists, so a name
            // clash counts as a failure. The process id and a clock reading in the name keep two
            // runs apart.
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
    // Removes the scratch folder and its read-backs whatever the rooms' outcome, ignoring any
    // error.
    ~VenueRun() {
        if (!m_scratch.empty()) {
            std::error_code ec;
            fs::remove_all(m_scratch, ec);
        }
    }

private:
    void work() {
        for (;;) {
            // The fetch-and-add hands each index to exactly one worker. The room itself is worked
            // on outside the lock, and only storing the result and writing the progress note are
            // serialized.
            const std::size_t i = m_next++;
            if (i >= m_rooms.size())
                return;
            const auto start = Steady::now();
            RoomResult result = runRoom(m_rooms[i], start + m_limit);
            // took is measured from this room's own start, so time spent waiting for a free worker
            // is not counted. The deadline above is measured from the same start.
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

    // Every child gets --port with the room's address and --quiet ahead of the command's own
    // arguments. The time left before the deadline is passed on, at least 1 ms. For example, a
    // write that used 85 s of a 90 s limit leaves 5 s for the read.
    ChildRun child(const Room& room, std::vector<std::string> args, Steady::time_point deadline) {
        args.insert(args.begin(), {"--port", room.address, "--quiet"});
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        return runChild(m_program, args, std::max(left, std::chrono::milliseconds(1)));
    }

    RoomResult runRoom(const Room& room, Steady::time_point deadline) {
        RoomResult result;
        // Sets the reason from the child's output and returns the result with ok still false.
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
            // Lines that start with none of these three words are ignored, and a missing one
            // leaves its field empty.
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
            // Apply writes the preset file itself and then reads the mode back, while diff only
            // reads.
            if (m_work == Work::Apply)
                if (const ChildRun run = child(room, {"write", m_operand}, deadline);
                    run.status != 0)
                    return failed(run);
            const std::string readBack = scratchFile(room, "device");
            if (const ChildRun run = child(room, {"read", readBack}, deadline); run.status != 0)
                return failed(run);
            if (m_work == Work::Apply) {
                // Apply checks the read-back's image against m_expected directly. Diff instead
                // hands the differing fields to the diff command.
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
        // The index is the room's offset within m_rooms, so room must be an element of m_rooms, as
        // it is when runRoom passes m_rooms[i].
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
        // Only the image is compared, not the system block. The scene byte is skipped because the
        // processor reports its own. The checksum is compared, because the expected one was
        // recomputed. For example, bytes 10 and 40 differing give "2 bytes, the first at
        // image[10]".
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
        // Each room gets its own copy, because the room's own bytes are written into it.
        // m_expected stays unchanged while all workers share it.
        PresetBytes preset = m_expected;
        takeRoomOwnBytes(*parsed, preset);
        // diff compares two files, so the adjusted preset is written beside the read-back under
        // the same room index.
        const std::string presetPath = scratchFile(room, "preset");
        if (writeFileReplacing(presetPath, preset) != PresetStatus::Done) {
            result.reason = "cannot write " + presetPath;
            return false;
        }
        std::ostringstream out, err;
        const std::vector<std::string> args{"diff", readBack, presetPath};
        // runCli runs diff in this process with string streams rather than as a child, so no time
        // limit applies to this step.
        if (runCli(args, out, err) != 0) {
            result.reason = messageOf(err.str());
            return false;
        }
        std::istringstream lines(out.str());
        // Each output line is one difference. Empty output gives none, so a room holding the
        // preset lists nothing.
        for (std::string line; std::getline(lines, line);)
            result.differences.push_back(line);
        return true;
    }

    Invocation& m_inv;
    Work m_work;
    std::string m_operand;
    std::vector<Room> m_rooms;
    std::chrono::milliseconds m_limit;
    // Sized to the rooms in the constructor, so workers assign results[i] without ever growing the
    // vector.
    std::vector<RoomResult> m_results;
    std::string m_program;
    fs::path m_scratch;
    PresetBytes m_expected;
    // The next room index to hand out. It ends past the room count, by one per worker, as each
    // worker finds no more work.
    std::atomic<std::size_t> m_next{0};
    std::mutex m_mutex;
    ProgressBar m_progress;
};

} // namespace

// results is assigned only when prepare succeeded. On failure it is left as the caller passed it,
// and error holds the reason.
bool runRooms(Invocation& inv, Work work, const std::string& operand,
              const std::vector<VenueRoom>& rooms, std::chrono::milliseconds limit, unsigned jobs,
              std::vector<RoomResult>& results, std::string& error) {
    VenueRun run(inv, work, operand, rooms, limit);
    if (!run.prepare(error))
        return false;
    run.run(jobs);
    results = run.results();
    return true;
}

} // namespace kesmo::cli

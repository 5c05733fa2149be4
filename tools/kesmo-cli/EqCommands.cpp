/*
 * Implements the room-EQ commands: importing a filter text file into a channel's bands, fitting
 * bands to a measured response, and exporting a channel's bands as text. Each command checks its
 * operands, options and input files before anything is written. Import and fit then go through
 * importInto, which writes into a .dia preset named by --into or, without it, into the device
 * through applyWorkingWrites. A WritesFor callback works out the band bytes from the image they
 * will land in, so a preset and the device take the same path. Export reads the image from a
 * --from preset or from the device, naming no writes so the session only reads.
 */
#include "tools/kesmo-cli/EqCommands.h"

#include "filters/EqFit.h"
#include "filters/RoomEqDeviation.h"
#include "model/Presets.h"
#include "model/RoomCurveFile.h"
#include "model/RoomEqFile.h"
#include "model/TextFormat.h"
#include "tools/kesmo-cli/DeviceCommands.h"

#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>

namespace kesmo::cli {

namespace {

// Looked up with commandOption, so an empty string means the option was not given.
constexpr std::string_view kIntoOption = "--into";
constexpr std::string_view kFromOption = "--from";
constexpr std::string_view kTargetOption = "--target";
constexpr std::string_view kRangeOption = "--range";
constexpr std::string_view kMaxBoostOption = "--max-boost";
constexpr std::string_view kMaxCutOption = "--max-cut";
constexpr std::string_view kMeasuredThroughOption = "--measured-through";

// The bytes a command writes into a channel's bands, worked out from the image they go into;
// a status other than kExitDone refuses the work.
using WritesFor =
    std::function<int(std::span<const std::uint8_t> image, std::vector<RoomEqWrite>& writes)>;

// Callers have already checked that there are two operands. On an unknown name, `status` receives
// usageError's exit code and nullopt comes back; on success `status` is left unchanged.
std::optional<RoomEqChannel> channelOperand(Invocation& inv, int& status) {
    std::optional<RoomEqChannel> channel = findRoomEqChannel(inv.operands[0]);
    if (!channel)
        status = usageError(inv, "unknown CHANNEL '" + inv.operands[0] + "'; the channels are " +
                                     roomEqChannelList());
    return channel;
}

// A .dia file read whole, or the error reported.
std::optional<std::vector<std::uint8_t>> readPreset(Invocation& inv, const std::string& path) {
    // A file that opened but could not be read whole fails the second test below. The size must
    // match exactly, so a shorter file is refused as well.
    FileBytes file = readWholeFile(path);
    if (file.status == PresetStatus::OpenFailed) {
        report(inv, path + ": File read Error");
        return std::nullopt;
    }
    // A longer file would lose its tail when the preset is written back.
    if (file.status != PresetStatus::Done || file.bytes.size() != kSingleModeFileSize) {
        report(inv, path + ": not a single-mode preset file (" +
                        std::to_string(kSingleModeFileSize) + " bytes)");
        return std::nullopt;
    }
    return std::move(file.bytes);
}

// The mode image follows the system block in a single-mode preset. Every caller passes a buffer
// readPreset accepted, whose fixed size covers both blocks. The span views `preset`, so that
// vector must outlive it.
std::span<const std::uint8_t> imageOf(const std::vector<std::uint8_t>& preset) {
    return std::span(preset).subspan(layout::kSystemBlockSize, layout::kModeImageSize);
}

// Every write status other than Done becomes kExitFileError, with the path leading the message.
int writeOut(Invocation& inv, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (writeFileReplacing(path, bytes) != PresetStatus::Done) {
        report(inv, path + ": MusicFile Write Error");
        return kExitFileError;
    }
    return kExitDone;
}

// The channel's bands must not follow a link, or the next link copy overwrites them.
bool refuseLinked(Invocation& inv, const RoomEqChannel& channel,
                  std::span<const std::uint8_t> image) {
    // Returns true only when the channel is refused, after reporting the English text of the
    // refusal.
    const std::optional<BilingualText> refusal = followerRefusal(channel, image);
    if (refusal)
        report(inv, refusal->english);
    return refusal.has_value();
}

// Bands are shown one-based, so band index 0 prints as "band 1". The line number appears only for
// a band taken from a line of the file. Preamp lines are reported as not applied, and the largest
// deviation is printed to two decimals.
void printImport(Invocation& inv, const RoomEqPlan& plan) {
    for (const RoomEqBand& b : plan.bands) {
        inv.out << "band " << (b.band + 1);
        if (b.asked)
            inv.out << " (line " << b.asked->line << ")";
        inv.out << ": " << describeAsked(b) << " -> " << describeStored(b) << "\n";
    }
    for (const RoomFilter& f : plan.leftOut)
        inv.out << "line " << f.line << ": switched-off filter left out, no band to spare\n";
    for (const RoomPreamp& p : plan.preamps)
        inv.out << "line " << p.line << ": Preamp " << fixedText(p.gainDb, 1)
                << " dB not applied\n";
    inv.out << "largest deviation: " << fixedText(roomEqDeviationDb(plan), 2) << " dB\n";
}

// The order is: read the preset, refuse a linked channel, work out the writes from the preset's
// own image, patch the bytes, then replace the file. A refusal or a failing writesFor returns
// before anything is written. Write offsets are relative to the image, so offset 10 lands at
// kSystemBlockSize + 10 in the file.
int importIntoPreset(Invocation& inv, const std::string& path, const RoomEqChannel& channel,
                     const WritesFor& writesFor) {
    std::optional<std::vector<std::uint8_t>> preset = readPreset(inv, path);
    if (!preset)
        return kExitFileError;
    if (refuseLinked(inv, channel, imageOf(*preset)))
        return kExitUsage;
    std::vector<RoomEqWrite> writes;
    if (const int status = writesFor(imageOf(*preset), writes); status != kExitDone)
        return status;
    for (const RoomEqWrite& w : writes)
        (*preset)[layout::kSystemBlockSize + w.offset] = w.value;
    return writeOut(inv, path, *preset);
}

// `prepare` runs after the device's state has been read, under the model lock. A channel with a
// nonzero scene is refused unless that scene is the one being edited, because only the edited
// scene's bands are sent. Accepted writes become Image-block ByteWrites, which applyWorkingWrites
// then checks are carried to the device.
int importIntoDevice(Invocation& inv, const RoomEqChannel& channel, const WritesFor& writesFor) {
    return applyWorkingWrites(inv, [&](const ParamStore& store, std::vector<ByteWrite>& out) {
        if (refuseLinked(inv, channel, store.working.snapshot()))
            return static_cast<int>(kExitUsage);
        if (const int edited = editedScene(store); channel.scene != 0 && channel.scene != edited) {
            report(inv, channel.name + ": the device is editing scene " + std::to_string(edited) +
                            ", and only that scene's bands are sent");
            return static_cast<int>(kExitUsage);
        }
        std::vector<RoomEqWrite> writes;
        if (const int status = writesFor(store.working.snapshot(), writes); status != kExitDone)
            return status;
        for (const RoomEqWrite& w : writes)
            out.push_back({FieldBlock::Image, w.offset, w.value});
        return static_cast<int>(kExitDone);
    });
}

int importInto(Invocation& inv, const RoomEqChannel& channel, const WritesFor& writesFor) {
    // A nonempty --into selects the preset file; otherwise the device is the target.
    const std::string into = commandOption(inv.options, kIntoOption);
    return into.empty() ? importIntoDevice(inv, channel, writesFor)
                        : importIntoPreset(inv, into, channel, writesFor);
}

// The whole text must parse. "3.5dB" fails because parsing stops at 'd', and so do an empty text
// and a leading '+', which from_chars does not accept. Infinite and NaN values are refused too.
std::optional<double> numberOption(std::string_view text) {
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The fit's settings from the command line, or a usage error.
std::optional<EqFitRequest> fitSettings(Invocation& inv, const RoomEqChannel& channel,
                                        int& status) {
    // When --range is not given, microphone channels fit 80 to 12000 Hz and all others 20 to 16000
    // Hz. The gain limits come from the channel.
    EqFitRequest request;
    request.gainRange = channel.gainRange;
    const bool microphone =
        channel.eqChannel == layout::kEqMic1 || channel.eqChannel == layout::kEqMic2;
    request.lowHz = microphone ? 80.0 : 20.0;
    request.highHz = microphone ? 12000.0 : 16000.0;
    if (const std::string range = commandOption(inv.options, kRangeOption); !range.empty()) {
        // The search starts at index 1, so a leading minus on LO is not taken for the separator.
        // "100-8000" splits at 3 into 100 and 8000. "-5-100" splits at 2, and its LO of -5 then
        // fails the minimum check.
        const std::size_t dash = range.find('-', 1);
        const std::optional<double> low =
            dash == std::string::npos ? std::nullopt : numberOption(range.substr(0, dash));
        const std::optional<double> high =
            dash == std::string::npos ? std::nullopt : numberOption(range.substr(dash + 1));
        // Equal bounds are refused because LO must be strictly below HI.
        if (!low || !high || *low < kMinTypedFrequencyHz || *high > kMaxTypedFrequencyHz ||
            *low >= *high) {
            status = usageError(inv, "--range expects LO-HI in Hz, within 19.7-20600, LO below HI");
            return std::nullopt;
        }
        request.lowHz = *low;
        request.highHz = *high;
    }
    if (const std::string boost = commandOption(inv.options, kMaxBoostOption); !boost.empty()) {
        const std::optional<double> db = numberOption(boost);
        // The boost may range from 0 up to the gain in dB of the channel's largest gain code.
        if (!db || *db < 0.0 || *db > gainDb(channel.gainRange.maximum)) {
            status = usageError(inv, "--max-boost expects dB from 0 to " +
                                         fixedText(gainDb(channel.gainRange.maximum), 1));
            return std::nullopt;
        }
        request.maxBoostDb = *db;
    }
    if (const std::string cut = commandOption(inv.options, kMaxCutOption); !cut.empty()) {
        // A cut is given as its depth, with or without the minus.
        const std::optional<double> db = numberOption(cut);
        // `deepest` is a positive depth. If the minimum gain were -12 dB, it would be 12, and both
        // "6" and "-6" would store a maxCutDb of -6.
        const double deepest = -gainDb(channel.gainRange.minimum);
        if (!db || std::fabs(*db) > deepest) {
            status = usageError(inv, "--max-cut expects dB from 0 to " + fixedText(deepest, 1));
            return std::nullopt;
        }
        request.maxCutDb = -std::fabs(*db);
    }
    return request;
}

// A measurement or target file on the response grid, levelled; or the error reported.
std::optional<GridCurve> readCurve(Invocation& inv, const std::string& path) {
    // The curve is resampled onto the response grid and then levelled. A read error is reported
    // after the path.
    const RoomCurveRead read = readRoomCurveFile(path);
    if (!read.ok()) {
        report(inv, path + ": " + describe(*read.error));
        return std::nullopt;
    }
    return levelled(curveOnGrid(read.curve));
}

// Declared here because measuredThrough uses it before its definition below.
std::vector<EqBandCodes> bandsOf(const RoomEqChannel& channel, std::span<const std::uint8_t> image);

// What the measurement was taken through: the EQ as it is now (nullopt), none, or the channel's
// bands of a preset file.
struct MeasuredThrough {
    // When `current` is true, the measurement already includes the present bands. "flat" leaves
    // `eq` value-initialised, and a preset puts its bands' response in `eq`.
    bool current = true;
    ResponseDb eq{};
};

std::optional<MeasuredThrough> measuredThrough(Invocation& inv, const RoomEqChannel& channel,
                                               int& status) {
    // An absent value or "current" keeps the present EQ. Anything other than "flat" must carry the
    // single-mode extension and be a readable preset.
    const std::string through = commandOption(inv.options, kMeasuredThroughOption);
    if (through.empty() || through == "current")
        return MeasuredThrough{};
    if (through == "flat")
        return MeasuredThrough{false, {}};
    if (!containsExtension(through, kSingleModeExtension)) {
        status = usageError(inv, "--measured-through expects flat, current or a .dia file");
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> preset = readPreset(inv, through);
    if (!preset) {
        // readPreset has already reported the problem, so only the exit status is set here.
        status = kExitFileError;
        return std::nullopt;
    }
    return MeasuredThrough{false, bandsResponseDb(bandsOf(channel, imageOf(*preset)))};
}

// The frequency code is two bytes, low byte first: bytes 0xE8 and 0x03 give 0x03E8, which is 1000.
// Gain, Q and type are one byte each.
std::vector<EqBandCodes> bandsOf(const RoomEqChannel& channel,
                                 std::span<const std::uint8_t> image) {
    std::vector<EqBandCodes> out;
    for (int b = 0; b < channel.bandCount; ++b) {
        const std::size_t at = channel.bandOffset(b);
        out.push_back({static_cast<std::uint16_t>(image[at + layout::eqband::kFreq] |
                                                  image[at + layout::eqband::kFreq + 1] << 8),
                       image[at + layout::eqband::kGain], image[at + layout::eqband::kQ],
                       image[at + layout::eqband::kType]});
    }
    return out;
}

// Holds only the stored codes and no asked line, which is what describeStored and roomEqWrites
// read.
RoomEqBand storedBand(int band, const EqBandCodes& codes) {
    RoomEqBand out;
    out.band = band;
    out.freq = codes.freq;
    out.gain = codes.gain;
    out.q = codes.q;
    out.type = codes.type;
    return out;
}

} // namespace

// A read failure, a parse failure and a planning failure all end in kExitFileError. A parse error
// is carried into the plan result, so one report covers both. The summary is printed only after
// the bands were written.
int runEqImport(Invocation& inv) {
    if (inv.operands.size() != 2)
        return usageError(inv, "expects CHANNEL FILE.txt");
    int status = kExitDone;
    const std::optional<RoomEqChannel> channel = channelOperand(inv, status);
    if (!channel)
        return status;
    const std::string& textPath = inv.operands[1];
    const FileBytes file = readWholeFile(textPath);
    if (file.status != PresetStatus::Done) {
        report(inv, textPath + (file.status == PresetStatus::OpenFailed
                                    ? ": File read Error"
                                    : ": cannot be read whole (too large for a filter file?)"));
        return kExitFileError;
    }
    const RoomEqRead read = readRoomEqText(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    const RoomEqPlanResult planned =
        read.ok() ? planRoomEq(read.text, *channel) : RoomEqPlanResult{{}, read.error};
    if (!planned.ok()) {
        report(inv, textPath + ": " + describe(*planned.error));
        return kExitFileError;
    }
    // The image is ignored because the plan's writes do not depend on the bands already there.
    status = importInto(inv, *channel,
                        [&](std::span<const std::uint8_t>, std::vector<RoomEqWrite>& writes) {
                            writes = roomEqWrites(planned.plan, *channel);
                            return static_cast<int>(kExitDone);
                        });
    if (status == kExitDone)
        printImport(inv, planned.plan);
    return status;
}

// Options, the measured-through source, the measurement and the target are all checked before
// importInto, so a bad input stops the command before a preset or the device is touched. Inside
// the callback, the bands are read from the image being written, so the fit starts from what is
// really there.
int runEqFit(Invocation& inv) {
    if (inv.operands.size() != 2)
        return usageError(inv, "expects CHANNEL MEASUREMENT.txt");
    int status = kExitDone;
    const std::optional<RoomEqChannel> channel = channelOperand(inv, status);
    if (!channel)
        return status;
    std::optional<EqFitRequest> request = fitSettings(inv, *channel, status);
    if (!request)
        return status;
    const std::optional<MeasuredThrough> through = measuredThrough(inv, *channel, status);
    if (!through)
        return status;
    const std::string& measurementPath = inv.operands[1];
    const std::optional<GridCurve> measured = readCurve(inv, measurementPath);
    if (!measured)
        return kExitFileError;
    const std::string target = commandOption(inv.options, kTargetOption);
    if (!target.empty()) {
        request->target = readCurve(inv, target);
        if (!request->target)
            return kExitFileError;
    }
    EqFitResult fit;
    status = importInto(
        inv, *channel, [&](std::span<const std::uint8_t> image, std::vector<RoomEqWrite>& writes) {
            request->bands = bandsOf(*channel, image);
            request->allowed = defaultFitBands(request->bands);
            // With the current EQ, the measurement is the prediction. Otherwise predictedCurve
            // moves it from the EQ it was measured through onto the channel's present bands.
            request->predicted = through->current ? *measured
                                                  : predictedCurve(*measured, through->eq,
                                                                   bandsResponseDb(request->bands));
            fit = fitEq(*request);
            if (!fit.ok()) {
                // The kept bands are the channel's, not the file's.
                if (fit.refusal == EqFitRefusal::KeptBeyondLimit) {
                    report(inv, channel->name + ": " + fit.error.english);
                    return static_cast<int>(kExitUsage);
                }
                // An out-of-range target is blamed on the target file; any other refusal is blamed
                // on the measurement.
                const bool ofTarget = fit.refusal == EqFitRefusal::TargetOutOfRange;
                report(inv, (ofTarget ? target : measurementPath) + ": " + fit.error.english);
                return static_cast<int>(kExitFileError);
            }
            RoomEqPlan plan;
            // Only the changed bands are written; `fit.bands` is indexed by band number.
            for (const int b : fit.changed)
                plan.bands.push_back(storedBand(b, fit.bands[static_cast<std::size_t>(b)]));
            writes = roomEqWrites(plan, *channel);
            return static_cast<int>(kExitDone);
        });
    if (status != kExitDone)
        return status;
    // `fit` is filled inside the callback, so it is read only after a successful status.
    for (const int b : fit.changed)
        inv.out << "band " << (b + 1) << ": "
                << describeStored(storedBand(b, fit.bands[static_cast<std::size_t>(b)])) << "\n";
    if (fit.changed.empty())
        inv.out << "no band changed\n";
    // The fitted range is printed in whole Hz, and the residuals to two decimals.
    inv.out << "residual " << fixedText(request->lowHz, 0) << "-" << fixedText(request->highHz, 0)
            << " Hz: " << fixedText(fit.residualBeforeDb, 2) << " dB RMS before, "
            << fixedText(fit.residualAfterDb, 2) << " dB after\n";
    return kExitDone;
}

// Without --from, the device is read through applyWorkingWrites with a callback that names no
// writes, so nothing is sent to it. The image is copied so the bytes are kept after the callback
// returns.
int runEqExport(Invocation& inv) {
    if (inv.operands.size() != 2)
        return usageError(inv, "expects CHANNEL OUT.txt");
    int status = kExitDone;
    const std::optional<RoomEqChannel> channel = channelOperand(inv, status);
    if (!channel)
        return status;
    const std::string from = commandOption(inv.options, kFromOption);
    std::vector<std::uint8_t> image;
    if (!from.empty()) {
        const std::optional<std::vector<std::uint8_t>> preset = readPreset(inv, from);
        if (!preset)
            return kExitFileError;
        const auto bytes = imageOf(*preset);
        image.assign(bytes.begin(), bytes.end());
    } else {
        status = applyWorkingWrites(inv, [&](const ParamStore& store, std::vector<ByteWrite>&) {
            const auto bytes = store.working.snapshot();
            image.assign(bytes.begin(), bytes.end());
            return static_cast<int>(kExitDone);
        });
        if (status != kExitDone)
            return status;
    }
    // Only the file name goes into the header: "/tmp/a/room.dia" gives "room.dia".
    const std::string source =
        from.empty() ? "the device" : std::filesystem::path(from).filename().string();
    const std::string text =
        writeRoomEqText(*channel, image, "Kesmo: " + channel->name + " of " + source);
    // The text is turned into bytes and replaces OUT.txt, with a failure mapped to kExitFileError.
    return writeOut(inv, inv.operands[1], std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace kesmo::cli

/*
 * Turns a recovery record into bytes and back, and reads, writes, moves aside and restores the
 * recovery file. encodeRecovery lays out the magic, version, time, the port with its length, the
 * processor mark and the one-mode bytes, then a checksum over all of them. decodeRecovery checks
 * the length, version and checksum before it changes its output, and accepts both layouts.
 * readRecovery and writeRecovery wrap these around readWholeFile and writeFileReplacing, and
 * restoreRecovery copies a decoded record's bytes into the working copy.
 */
#include "model/RecoveryFile.h"

#include "platform/Folders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace kesmo {

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kMagic[8] = {'K', 'E', 'S', 'M', 'O', 'R', 'E', 'C'};
// Version 1: magic, version, time (8), port length (2), port, one-mode bytes, checksum (4).
// Version 2 adds after the port: processor known (1), its mode (1), its name.
constexpr std::uint8_t kVersion = 2;
// The length of a version 1 record with an empty port. A record is this, plus kMarkSize for
// version 2, plus its port length: a version 2 record with a 5-byte port holds kFixedSize + 5
// bytes.
constexpr std::size_t kFixedSizeV1 = sizeof kMagic + 1 + 8 + 2 + kSingleModeFileSize + 4;
constexpr std::size_t kMarkSize = 2 + layout::image::kNameSize;
constexpr std::size_t kFixedSize = kFixedSizeV1 + kMarkSize;

// FNV-1a: a cut or a flipped byte changes it.
std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t h = 2166136261u;
    for (const std::uint8_t b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

// Appends the low `bytes` bytes of value, least significant first; 0x0102 with 2 gives 02 then 01.
void putLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads back what putLe wrote; at + bytes must lie inside in, which decodeRecovery ensures by
// checking the length first.
std::uint64_t getLe(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

} // namespace

std::vector<std::uint8_t> encodeRecovery(const RecoveryRecord& record) {
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    // Longer ports are cut, so the two-byte length field and decodeRecovery's limit both hold.
    const std::size_t portSize = std::min(record.port.size(), kMaxRecoveryPort);
    out.push_back(kVersion);
    putLe(out, static_cast<std::uint64_t>(record.savedAt), 8);
    putLe(out, portSize, 2);
    out.insert(out.end(), record.port.begin(),
               record.port.begin() + static_cast<std::ptrdiff_t>(portSize));
    // With no processor the flag is 0, but a zeroed mark is still written, so every version 2
    // record has the same fixed part.
    const ProcessorMark mark = record.processor.value_or(ProcessorMark{});
    out.push_back(record.processor ? 1 : 0);
    out.push_back(mark.mode);
    out.insert(out.end(), mark.name.begin(), mark.name.end());
    // Padded with zeros or cut to kSingleModeFileSize, which decodeRecovery expects exactly.
    std::vector<std::uint8_t> dia = record.dia;
    dia.resize(kSingleModeFileSize, 0);
    out.insert(out.end(), dia.begin(), dia.end());
    putLe(out, checksum(out), 4);
    return out;
}

bool decodeRecovery(std::span<const std::uint8_t> bytes, RecoveryRecord& out) {
    // The header fields read below lie within the version 1 fixed size, so this check keeps those
    // reads inside the bytes.
    if (bytes.size() < kFixedSizeV1 ||
        !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
        return false;
    std::size_t at = sizeof kMagic;
    const std::uint8_t version = bytes[at++];
    if (version != 1 && version != kVersion)
        return false;
    const std::size_t fixedSize = version == 1 ? kFixedSizeV1 : kFixedSize;
    const auto savedAt = static_cast<std::int64_t>(getLe(bytes, at, 8));
    at += 8;
    const auto portSize = static_cast<std::size_t>(getLe(bytes, at, 2));
    at += 2;
    // Exact length: a record cut short or with bytes after it fails here, before the checksum is
    // computed.
    if (portSize > kMaxRecoveryPort || bytes.size() != fixedSize + portSize)
        return false;
    const std::size_t body = bytes.size() - 4;
    if (checksum(bytes.first(body)) != static_cast<std::uint32_t>(getLe(bytes, body, 4)))
        return false;
    std::optional<ProcessorMark> processor;
    const std::size_t markAt = at + portSize;
    if (version != 1) {
        // Flag bytes other than 0 and 1 are refused even though the checksum matched.
        if (bytes[markAt] > 1)
            return false;
        if (bytes[markAt] == 1) {
            ProcessorMark mark;
            mark.mode = bytes[markAt + 1];
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(markAt + 2), mark.name.size(),
                        mark.name.begin());
            processor = mark;
        }
    }
    // Only now is out changed, so every false return above leaves it untouched.
    out.savedAt = savedAt;
    out.processor = processor;
    out.port.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + portSize));
    // Skips the port and, in version 2, the mark, to reach the one-mode bytes that sit just before
    // the checksum.
    at += portSize + (version == 1 ? 0 : kMarkSize);
    out.dia.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + kSingleModeFileSize));
    return true;
}

RecoveryState readRecovery(const fs::path& file, RecoveryRecord& out) {
    std::error_code ec;
    // symlink_status sees a dangling link as present, so it reads as Damaged rather than Missing;
    // a status that cannot be had counts as Missing.
    if (!fs::exists(fs::symlink_status(file, ec)))
        return RecoveryState::Missing;
    const FileBytes read = readWholeFile(file);
    if (read.status != PresetStatus::Done)
        return RecoveryState::Damaged;
    return decodeRecovery(read.bytes, out) ? RecoveryState::Good : RecoveryState::Damaged;
}

bool writeRecovery(const fs::path& file, const RecoveryRecord& record,
                   const std::function<bool()>& beforeRename) {
    std::error_code ec;
    // Errors are ignored here; a folder that cannot be made shows up as the write failing.
    fs::create_directories(file.parent_path(), ec);
    return writeFileReplacing(
               file, [&] { return encodeRecovery(record); }, beforeRename) == PresetStatus::Done;
}

fs::path moveRecoveryAside(const fs::path& file, std::int64_t now) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(now);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (!ec)
        return aside;
    // When the rename fails, the file is removed so the damaged record is not read again; an error
    // from this removal is not reported.
    fs::remove(file, ec);
    return {};
}

fs::path recoveryFolder() {
    return programStateFolder();
}

RecoveryRecord recoveryOf(const ParamStore& store, const std::string& port, std::int64_t now,
                          std::optional<ProcessorMark> processor) {
    return {writeSingleMode(store), port, now, processor};
}

std::string processorName(const ProcessorMark& mark) {
    std::string name;
    for (const std::uint8_t c : mark.name)
        name.push_back(c == 0 ? ' ' : c < 0x20 || c >= 0x7F ? '?' : static_cast<char>(c));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

void restoreRecovery(ParamStore& store, const RecoveryRecord& record) {
    // A record of any other length is ignored, leaving the working copy as it was.
    if (record.dia.size() != kSingleModeFileSize)
        return;
    const std::span<const std::uint8_t> bytes(record.dia);
    store.workingSystem.write(0, bytes.first(layout::kSystemBlockSize));
    store.working.write(0, bytes.subspan(layout::kSystemBlockSize, layout::kModeImageSize));
}

} // namespace kesmo

/*
 * Reads and writes the two preset file formats. A single-mode file is the system block followed by
 * one mode image; a bank is a header system block, every stored mode, one flag byte and, in the
 * newer layout, one system block per stored mode. Exports build their bytes inside
 * writeFileReplacing, which writes a ".part" file beside the target and then replaces the target
 * with it. Imports read the whole file, parse it into a heap-allocated SingleModeFile or BankFile
 * after length checks, load that into the ParamStore, take the new working image over and mark the
 * reference copy.
 */
#include "model/Presets.h"

#include "model/ReferenceCopy.h"
#include "model/WorkingModel.h"
#include "platform/DurableFile.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace kesmo {

namespace fs = std::filesystem;
using namespace layout;

// A match anywhere counts, not only a suffix: with the extension ".dat", the path "bank.dat.old"
// counts as having it, so withExtension returns that path unchanged.
bool containsExtension(const std::string& path, const std::string& extension) {
    return path.find(extension) != std::string::npos;
}

std::string withExtension(const std::string& path, const std::string& extension) {
    return containsExtension(path, extension) ? path : path + extension;
}

fs::path utf8Path(std::string_view name) {
    // The bytes are taken as UTF-8, so a name with non-ASCII characters is decoded as UTF-8 and
    // not in the narrow system encoding.
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

FileBytes readWholeFile(const fs::path& path) {
    FileBytes out;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // A path that cannot be opened, or a directory, keeps FileBytes' default status, so callers
    // can tell that case from ReadFailed, which is set from here on.
    if (!in || fs::is_directory(path, ec))
        return out;
    out.status = PresetStatus::ReadFailed;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A size error or a file larger than kMaxPresetFileSize fails before anything is allocated.
    if (ec || size > kMaxPresetFileSize)
        return out;
    out.bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(out.bytes.data()),
                 static_cast<std::streamsize>(out.bytes.size()))) {
        // After a short read the buffer is cleared, so ReadFailed never comes back with partial
        // bytes.
        out.bytes.clear();
        return out;
    }
    out.status = PresetStatus::Done;
    return out;
}

namespace {

// The file a write lands in: the end of a chain of symbolic links, else the path itself.
fs::path writeTarget(const fs::path& path) {
    std::error_code ec;
    // For a link, the rename replaces the file at the end of the chain and not the link itself; if
    // resolving fails, the path is used as given.
    if (!fs::is_symlink(fs::symlink_status(path, ec)))
        return path;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

} // namespace

PresetStatus writeFileReplacing(const fs::path& path,
                                const std::function<std::vector<std::uint8_t>()>& compose,
                                const std::function<bool()>& beforeRename) {
    const fs::path target = writeTarget(path);
    fs::path temp = target;
    // The temporary file lies beside the target, e.g. "bank.dat" becomes "bank.dat.part", so the
    // replace happens within one folder.
    temp += ".part";
    std::error_code ec;
    if (!writeFileDurably(temp, compose)) {
        fs::remove(temp, ec);
        return PresetStatus::WriteFailed;
    }
    // When given, beforeRename can still stop the save after the data is on disk; the target is
    // then left as it was.
    if (beforeRename && !beforeRename())
        return PresetStatus::WriteFailed;
    if (!replaceFileDurably(temp, target)) {
        fs::remove(temp, ec);
        return PresetStatus::WriteFailed;
    }
    return PresetStatus::Done;
}

namespace {

template <std::size_t N> void append(std::vector<std::uint8_t>& out, const ByteImage<N>& image) {
    const auto bytes = image.snapshot();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

template <std::size_t N>
void take(const std::vector<std::uint8_t>& in, std::size_t offset,
          std::array<std::uint8_t, N>& to) {
    // Copies exactly N bytes from offset; the parse functions check the length before calling
    // this.
    std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(offset), N, to.begin());
}

} // namespace

std::vector<std::uint8_t> writeSingleMode(const ParamStore& store) {
    std::vector<std::uint8_t> out;
    out.reserve(kSingleModeFileSize);
    append(out, store.workingSystem);
    append(out, store.working);
    return out;
}

std::vector<std::uint8_t> writeBank(const ParamStore& store, bool bankValid) {
    std::vector<std::uint8_t> out;
    out.reserve(kBankFileSizeNew);
    append(out, store.fileHeaderSystem);
    for (const ModeImage& mode : store.storedModes)
        append(out, mode);
    // The flag byte comes after the modes and before the per-mode system blocks; it is the last
    // byte of the older layout, which parseBank reads back as loadedFlag.
    out.push_back(static_cast<std::uint8_t>(bankValid ? 1 : 0));
    for (const SystemBlock& sb : store.storedSystems)
        append(out, sb);
    return out;
}

bool parseSingleMode(const std::vector<std::uint8_t>& bytes, SingleModeFile& out) {
    if (bytes.size() < kSingleModeFileSize)
        return false;
    take(bytes, 0, out.system);
    take(bytes, kSystemBlockSize, out.image);
    return true;
}

std::uint8_t imageSum(const ModeImage& image) {
    // Sum of every byte, modulo 256: a total of 0x1234 gives 0x34. The kFileSum byte counts too,
    // with whatever value it held before.
    unsigned sum = 0;
    for (std::size_t i = 0; i < kModeImageSize; ++i)
        sum += image.byte(i);
    return static_cast<std::uint8_t>(sum & 0xFF);
}

void readSingleMode(ParamStore& store, const SingleModeFile& file, bool perModeSystemBlocks) {
    // The current mode byte is saved before the load and put back after it, so loading a file does
    // not change which mode is current.
    const std::uint8_t currentMode = store.mirrorSystem.byte(system::kCurrentMode);
    store.mirrorSystem.load(file.system);
    store.mirrorSystem.setByte(system::kCurrentMode, currentMode);
    // With per-mode system blocks, the working system takes the file's block; otherwise the mirror
    // goes back to the working system and the file's block is dropped.
    if (perModeSystemBlocks)
        store.workingSystem.assign(store.mirrorSystem);
    else
        store.mirrorSystem.assign(store.workingSystem);
    store.working.load(file.image);
    // Links are applied before the sum is taken, so the stored sum covers the bytes after the link
    // copies.
    applyWorkingLinks(store);
    store.working.setByte(image::kFileSum, imageSum(store.working));
    takeOverImage(store, false);
    markReference(store);
}

bool parseBank(const std::vector<std::uint8_t>& bytes, BankFile& out) {
    if (bytes.size() < kBankFileSizeOld)
        return false;
    take(bytes, 0, out.header);
    for (std::size_t n = 0; n < out.modes.size(); ++n)
        take(bytes, kSystemBlockSize + kModeImageSize * n, out.modes[n]);
    out.loadedFlag = bytes[kBankFileSizeOld - 1];
    // A file long enough to be the newer layout must hold all of it.
    out.hasSystemBlocks = bytes.size() > kBankFileSizeOld;
    if (out.hasSystemBlocks) {
        if (bytes.size() < kBankFileSizeNew)
            return false;
        for (std::size_t n = 0; n < out.systems.size(); ++n)
            take(bytes, kBankFileSizeOld + kSystemBlockSize * n, out.systems[n]);
    }
    return true;
}

int readBank(ParamStore& store, const BankFile& file) {
    store.fileHeaderSystem.load(file.header);
    for (std::size_t n = 0; n < file.modes.size(); ++n)
        store.storedModes[n].load(file.modes[n]);
    if (file.hasSystemBlocks) {
        for (std::size_t n = 0; n < file.systems.size(); ++n)
            store.storedSystems[n].load(file.systems[n]);
    } else {
        // An older bank carries only its header, so stored system 1 takes that header and the
        // other stored systems keep what they held.
        store.storedSystem(1).assign(store.fileHeaderSystem);
    }
    applyStoredModeLinks(store);
    return file.hasSystemBlocks ? 1 : 0;
}

void takeOverBankCurrentMode(ParamStore& store, bool bankHasSystemBlocks,
                             bool perModeSystemBlocks) {
    int m = store.storedSystem(1).byte(system::kCurrentMode);
    // A file may name no stored mode; mode 1 stands in rather than reading past the bank.
    if (m < 1 || m > kStoredModes)
        m = 1;
    // An out-of-range byte such as 0 or 30 has become 1 above. Without per-mode blocks only stored
    // system 1 came from the file, so it is used whatever m is.
    const SystemBlock& chosen = bankHasSystemBlocks ? store.storedSystem(m) : store.storedSystem(1);
    store.workingSystem.assign(chosen);
    // When per-mode blocks are not kept but the file has them, stored system 1 takes the chosen
    // mode's block so that it agrees with the working system.
    if (!perModeSystemBlocks && bankHasSystemBlocks)
        store.storedSystem(1).assign(store.workingSystem);
    store.mirrorSystem.assign(store.workingSystem);
    store.working.assign(store.storedMode(m));
    takeOverImage(store, false);
    markReference(store);
}

// The link copies happen only once the file exists, so a failed save changes nothing.
PresetStatus exportMode(ParamStore& store, const std::string& chosenPath) {
    const PresetStatus status =
        writeFileReplacing(withExtension(chosenPath, kSingleModeExtension), [&] {
            applyWorkingLinks(store);
            return writeSingleMode(store);
        });
    // The reference copy moves only after the target has been replaced.
    if (status == PresetStatus::Done)
        markReference(store);
    return status;
}

PresetStatus importMode(ParamStore& store, const std::string& chosenPath,
                        bool perModeSystemBlocks) {
    const FileBytes file = readWholeFile(chosenPath);
    if (file.status != PresetStatus::Done)
        return file.status;
    // Heap allocation keeps a whole system block and mode image off the stack.
    auto parsed = std::make_unique<SingleModeFile>();
    if (!parseSingleMode(file.bytes, *parsed))
        return PresetStatus::ReadFailed;
    readSingleMode(store, *parsed, perModeSystemBlocks);
    return PresetStatus::Done;
}

PresetStatus exportAll(ParamStore& store, const std::string& chosenPath, bool bankValid) {
    // Unlike exportMode, this does not mark the reference copy, so the reference stays as it was
    // after a bank export.
    return writeFileReplacing(withExtension(chosenPath, kBankExtension), [&] {
        applyStoredModeLinks(store);
        return writeBank(store, bankValid);
    });
}

ImportAllResult importAll(ParamStore& store, const std::string& chosenPath,
                          bool perModeSystemBlocks) {
    ImportAllResult result;
    // Without the extension anywhere in the path, nothing is read, and only ignored is set.
    if (!containsExtension(chosenPath, kBankExtension)) {
        result.ignored = true;
        return result;
    }
    const FileBytes file = readWholeFile(chosenPath);
    if (file.status != PresetStatus::Done) {
        result.status = file.status;
        return result;
    }
    auto parsed = std::make_unique<BankFile>();
    if (!parseBank(file.bytes, *parsed)) {
        result.status = PresetStatus::ReadFailed;
        return result;
    }
    // 1 for the newer layout with per-mode system blocks, 0 for the older one.
    result.bankHasSystemBlocks = readBank(store, *parsed);
    takeOverBankCurrentMode(store, result.bankHasSystemBlocks != 0, perModeSystemBlocks);
    return result;
}

void recallOffline(ParamStore& store, int n) {
    // A mode number outside 1..kStoredModes leaves the store as it is.
    if (n < 1 || n > kStoredModes)
        return;
    store.working.assign(store.storedMode(n));
    // Only the current mode byte of the working system block changes; its other bytes stay.
    store.workingSystem.setByte(system::kCurrentMode, static_cast<std::uint8_t>(n));
    takeOverImage(store, false);
    markReference(store);
}

} // namespace kesmo

/*
 * Implements the dump and diff commands, which turn a preset file into a flat list of path = value
 * lines. dumpPresetFile reads the whole file and decides from its extension, or else its size,
 * whether it is an all-modes bank or a single mode. It then parses the file and walks the field
 * catalogue block by block, putting the section each field came from in front of its path. runDump
 * prints those lines. runDiff dumps two files, refuses to compare different kinds, and reports
 * changed values and paths found on only one side.
 */
#include "tools/kesmo-cli/FileCommands.h"

#include "connection/ConnectionTexts.h"
#include "model/FieldCatalogue.h"

#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace kesmo::cli {

namespace {

// Catalogue paths of system fields start with this. addBlock strips it so that a bank's header and
// per-mode system blocks can take their own prefix; a single-mode file gets it back by passing it
// as the prefix.
constexpr std::string_view kSystemPrefix = "system.";

// The fields of one block; a system field's own "system." gives way to the section's prefix.
void addBlock(std::vector<FieldLine>& lines, FieldBlock block, std::string_view prefix,
              std::span<const std::uint8_t> bytes) {
    // Catalogue order sets line order, so two dumps of the same kind list their fields in the same
    // order.
    for (const Field& f : fieldCatalogue()) {
        if (f.block != block)
            continue;
        std::string_view name = f.path;
        // Only System-block fields lose the prefix; an Image field whose path began with "system."
        // would keep it.
        if (block == FieldBlock::System && name.starts_with(kSystemPrefix))
            name.remove_prefix(kSystemPrefix.size());
        lines.push_back({std::string(prefix) + std::string(name), fieldValueText(f, bytes)});
    }
}

// Section prefix for the nth repeat, counted from 1 by the callers: numbered("mode", 3) gives
// "mode[3].", so that mode's fields read as mode[3].<field>.
std::string numbered(std::string_view name, std::size_t n) {
    return std::string(name) + "[" + std::to_string(n) + "].";
}

// The extension decides first, and the bank extension wins when the path contains both. With
// neither, a file of at least kBankFileSizeOld bytes is taken as a bank and anything shorter as a
// single mode.
bool isBankPath(const std::string& path, std::size_t length) {
    if (containsExtension(path, kBankExtension))
        return true;
    if (containsExtension(path, kSingleModeExtension))
        return false;
    return length >= kBankFileSizeOld;
}

// Only OpenFailed gets the open-error text; every other failing status, ReadFailed included, gets
// the English content-error text.
const char* statusText(PresetStatus s) {
    return s == PresetStatus::OpenFailed ? kFileOpenErrorText : kFileContentErrorText.english;
}

// A file error reported; false when there was none.
bool fileFailed(const Invocation& inv, const std::string& path, PresetStatus s) {
    if (s == PresetStatus::Done)
        return false;
    report(inv, path + ": " + statusText(s));
    return true;
}

} // namespace

// out.lines is cleared only after the file has been read, so a read failure leaves out untouched.
// A parse failure after that leaves the lines empty and the kind as it was.
PresetStatus dumpPresetFile(const std::string& path, PresetDump& out) {
    const FileBytes file = readWholeFile(path);
    if (file.status != PresetStatus::Done)
        return file.status;
    out.lines.clear();
    if (!isBankPath(path, file.bytes.size())) {
        auto mode = std::make_unique<SingleModeFile>();
        // Any parse failure is reported as ReadFailed, whatever its cause.
        if (!parseSingleMode(file.bytes, *mode))
            return PresetStatus::ReadFailed;
        out.kind = PresetKind::SingleMode;
        addBlock(out.lines, FieldBlock::System, kSystemPrefix, mode->system);
        addBlock(out.lines, FieldBlock::Image, "", mode->image);
        return PresetStatus::Done;
    }
    auto bank = std::make_unique<BankFile>();
    if (!parseBank(file.bytes, *bank))
        return PresetStatus::ReadFailed;
    out.kind = PresetKind::Bank;
    // Bank output comes in this order: the header's system fields as header., each mode's image
    // fields as mode[1]. onward, and the loaded flag. Then, only when the bank carries them, each
    // mode's system block follows as modeSystem[n].
    addBlock(out.lines, FieldBlock::System, "header.", bank->header);
    for (std::size_t n = 0; n < bank->modes.size(); ++n)
        addBlock(out.lines, FieldBlock::Image, numbered("mode", n + 1), bank->modes[n]);
    out.lines.push_back({"bankLoadedFlag", std::to_string(bank->loadedFlag)});
    if (bank->hasSystemBlocks)
        for (std::size_t n = 0; n < bank->systems.size(); ++n)
            addBlock(out.lines, FieldBlock::System, numbered("modeSystem", n + 1),
                     bank->systems[n]);
    return PresetStatus::Done;
}

int runDump(Invocation& inv) {
    // Exactly one operand is accepted. A file error is reported with its path and returns
    // kExitFileError before anything reaches out.
    if (inv.operands.size() != 1)
        return usageError(inv, "expects one FILE");
    PresetDump dump;
    if (fileFailed(inv, inv.operands[0], dumpPresetFile(inv.operands[0], dump)))
        return kExitFileError;
    for (const FieldLine& line : dump.lines)
        inv.out << line.path << " = " << line.value << "\n";
    return kExitDone;
}

int runDiff(Invocation& inv) {
    if (inv.operands.size() != 2)
        return usageError(inv, "expects FILE_A FILE_B");
    PresetDump a;
    PresetDump b;
    // Short-circuit: when FILE_A fails, FILE_B is not read and only A's error is reported.
    if (fileFailed(inv, inv.operands[0], dumpPresetFile(inv.operands[0], a)) ||
        fileFailed(inv, inv.operands[1], dumpPresetFile(inv.operands[1], b)))
        return kExitFileError;
    // Single-mode and bank dumps use different path prefixes, so comparing them is refused as a
    // usage error.
    if (a.kind != b.kind)
        return usageError(inv, "cannot compare a single-mode file with an all-modes file");

    // Maps each path to B's line. The keys are views into b.lines, which stay valid because b is
    // not changed afterwards. For a duplicate path in B, emplace keeps the first line.
    std::unordered_map<std::string_view, const FieldLine*> inB;
    for (const FieldLine& line : b.lines)
        inB.emplace(line.path, &line);
    // The first pass, in A's order, prints changed and removed paths; the second, in B's order,
    // prints only added ones, so each differing path appears once. For example, mode[2].x present
    // only in B prints "mode[2].x = absent -> 5".
    for (const FieldLine& line : a.lines) {
        const auto it = inB.find(line.path);
        if (it == inB.end())
            inv.out << line.path << " = " << line.value << " -> absent\n";
        else if (it->second->value != line.value)
            inv.out << line.path << " = " << line.value << " -> " << it->second->value << "\n";
    }
    std::unordered_set<std::string_view> inA;
    for (const FieldLine& line : a.lines)
        inA.insert(line.path);
    for (const FieldLine& line : b.lines)
        if (!inA.contains(line.path))
            inv.out << line.path << " = absent -> " << line.value << "\n";
    return kExitDone;
}

} // namespace kesmo::cli

/*
 * Tests the preset file layer over a ParamStore: single-mode .dia export and import, whole-bank
 * .dat export and import in an older and a newer layout, offline recall of a stored mode, and how
 * each of these moves the reference copy. Each fixture test gets a fresh store and its own
 * temporary directory. Files are written with exportMode or exportAll, or built byte by byte, then
 * read back with importMode or importAll and checked against snapshots. The helper everything()
 * joins every image in the store, so one comparison proves that a failed call changed nothing.
 */
#include "model/Presets.h"
#include "model/ReferenceCopy.h"
#include "model/WorkingModel.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>

using namespace kesmo;
using namespace kesmo::layout;
namespace fs = std::filesystem;

namespace {

// Appends the snapshot of each image in a fixed order, stored modes and systems included, so two
// calls on an unchanged store give equal vectors and any byte changed anywhere makes them differ.
std::vector<std::uint8_t> everything(const ParamStore& s) {
    std::vector<std::uint8_t> out;
    auto add = [&](const auto& img) {
        const auto b = img.snapshot();
        out.insert(out.end(), b.begin(), b.end());
    };
    add(s.working);
    add(s.mirror);
    add(s.workingSystem);
    add(s.mirrorSystem);
    for (const auto& m : s.storedModes)
        add(m);
    for (const auto& m : s.storedSystems)
        add(m);
    add(s.fileHeaderSystem);
    add(s.reference);
    add(s.referenceSystem);
    return out;
}

// Sets byte i to (i * 31 + seed) & 0xFF; with seed 13, byte 1 is 44, the value the recall test
// checks. Different seeds give images that differ at every byte.
template <std::size_t N> void pattern(ByteImage<N>& img, unsigned seed) {
    for (std::size_t i = 0; i < N; ++i)
        img.setByte(i, static_cast<std::uint8_t>((i * 31 + seed) & 0xFF));
}

// Zeroes the five link bytes so a patterned image switches no link on; with a link on, export and
// import copy one channel onto another and the byte-for-byte checks would fail.
void linksOff(ModeImage& img) {
    for (std::size_t at : {image::kMicLink, image::kMusicLink, image::kMainLink, image::kRearLink,
                           image::kSurroundLink})
        img.setByte(at, 0);
}

std::vector<std::uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates before writing, so the file holds exactly the given bytes, and none at all for an
// empty vector.
void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

struct PresetTest : ::testing::Test {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    fs::path dir;
    void SetUp() override {
        // The name joins gtest's random seed and the test's name, so tests in one run never share
        // a directory; removing it first clears anything an earlier run left behind.
        dir =
            fs::temp_directory_path() /
            ("kesmo-presets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
};

TEST(PresetPaths, ExtensionIsAppendedOnlyWhenThePathDoesNotContainIt) {
    struct Case {
        const char* chosen;
        const char* ext;
        const char* expected;
    };
    // "room.dia.old" already contains ".dia" and stays as it is, while "bank.dia" lacks ".dat" and
    // gets it appended.
    const Case cases[] = {
        {"room", ".dia", "room.dia"},
        {"room.dia", ".dia", "room.dia"},
        {"room.dia.old", ".dia", "room.dia.old"},
        {"bank", ".dat", "bank.dat"},
        {"bank.dia", ".dat", "bank.dia.dat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withExtension(c.chosen, c.ext), c.expected) << c.chosen;
}

TEST_F(PresetTest, SingleModeRoundTripsByteForByteWithFileSum) {
    pattern(store->working, 5);
    linksOff(store->working);
    pattern(store->workingSystem, 9);
    const auto image = store->working.snapshot();
    const auto system = store->workingSystem.snapshot();

    ASSERT_EQ(exportMode(*store, path("room")), PresetStatus::Done);
    const auto bytes = fileBytes(dir / "room.dia");
    // A .dia file is the 66-byte system block followed by the 2712-byte mode image: 66 + 2712 =
    // 2778.
    ASSERT_EQ(bytes.size(), 2778u);
    EXPECT_TRUE(std::equal(system.begin(), system.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin() + 66));

    auto other = std::make_unique<ParamStore>();
    // Gives the importing store current mode 7 in its mirror system block; import keeps this value
    // instead of the file's.
    other->mirrorSystem.setByte(system::kCurrentMode, 7);
    ASSERT_EQ(importMode(*other, path("room.dia"), true), PresetStatus::Done);
    const auto loaded = other->working.snapshot();
    // The sum adds every image byte, the sum byte itself included, in an unsigned that is cut to 8
    // bits only at the comparison.
    const unsigned sum = std::accumulate(image.begin(), image.end(), 0u);
    // Every byte before the last must arrive unchanged; the sum byte is checked on its own because
    // import overwrites it.
    for (std::size_t i = 0; i < kModeImageSize - 1; ++i)
        ASSERT_EQ(loaded[i], image[i]) << "image byte " << i;
    EXPECT_EQ(loaded[image::kFileSum], sum & 0xFF);
    EXPECT_TRUE(other->mirror.sameAs(other->working));
    // The device's current mode is kept; the rest of the block comes from the file.
    EXPECT_EQ(other->workingSystem.byte(system::kCurrentMode), 7);
    // Starts at byte 1 so the current-mode byte, checked just above, is left out.
    for (std::size_t i = 1; i < kSystemBlockSize; ++i)
        EXPECT_EQ(other->workingSystem.byte(i), system[i]) << "system byte " << i;
    EXPECT_TRUE(other->mirrorSystem.sameAs(other->workingSystem));

    // Exporting again and importing sums the image including the previous sum byte.
    ASSERT_EQ(exportMode(*other, path("again.dia")), PresetStatus::Done);
    ASSERT_EQ(importMode(*other, path("again.dia"), true), PresetStatus::Done);
    // The second import sums an image whose sum byte now holds sum & 0xFF instead of the original
    // byte, so the total is sum minus the old byte plus the new one; with sum 0x1234 and an
    // original byte of 0x20, that gives (0x1234 - 0x20 + 0x34) & 0xFF = 0x48.
    const unsigned resum = (sum - image[image::kFileSum] + (sum & 0xFF)) & 0xFF;
    EXPECT_EQ(other->working.byte(image::kFileSum), resum);
}

TEST_F(PresetTest, SingleModeWithoutPerModeBlocksKeepsTheWorkingSystemBlock) {
    pattern(store->working, 1);
    linksOff(store->working);
    pattern(store->workingSystem, 2);
    ASSERT_EQ(exportMode(*store, path("a.dia")), PresetStatus::Done);
    auto other = std::make_unique<ParamStore>();
    pattern(other->workingSystem, 77);
    const auto before = other->workingSystem.snapshot();
    // With its last argument false, importMode leaves the working system block and its mirror
    // exactly as they were, even though the file carries a different block.
    ASSERT_EQ(importMode(*other, path("a.dia"), false), PresetStatus::Done);
    EXPECT_EQ(other->workingSystem.snapshot(), before);
    EXPECT_EQ(other->mirrorSystem.snapshot(), before);
}

TEST_F(PresetTest, ExportAppliesTheLinksThatAreOn) {
    linksOff(store->working);
    // With only the music link on, export copies the left music values onto the right ones; the
    // file holds the image 66 bytes in, so the copied byte sits at 66 + kMusicRight + 20.
    store->working.setByte(image::kMusicLink, 1);
    store->working.setByte(image::kMusicLeft + 20, 99);
    ASSERT_EQ(exportMode(*store, path("l.dia")), PresetStatus::Done);
    EXPECT_EQ(fileBytes(dir / "l.dia")[66 + image::kMusicRight + 20], 99);
}

TEST_F(PresetTest, BadFilesChangeNothing) {
    pattern(store->working, 3);
    pattern(store->mirror, 4);
    pattern(store->workingSystem, 5);
    const auto before = everything(*store);
    // Sizes at the edges: 2777 is one short of a .dia file, 57018 one short of the older bank's
    // 57019 bytes and 58404 one short of the newer bank's 58405; the 1 MiB + 1 file is far larger
    // than any preset.
    writeBytes(dir / "empty.dia", {});
    writeBytes(dir / "short.dia", std::vector<std::uint8_t>(2777, 1));
    writeBytes(dir / "huge.dia", std::vector<std::uint8_t>((1 << 20) + 1, 1));
    writeBytes(dir / "short.dat", std::vector<std::uint8_t>(57018, 1));
    writeBytes(dir / "torn.dat", std::vector<std::uint8_t>(58404, 1));
    // A directory named like a preset cannot be opened as a file, so it counts as OpenFailed, not
    // ReadFailed.
    fs::create_directories(dir / "folder.dia");
    struct Case {
        const char* name;
        PresetStatus expected;
    };
    const Case single[] = {{"missing.dia", PresetStatus::OpenFailed},
                           {"folder.dia", PresetStatus::OpenFailed},
                           {"empty.dia", PresetStatus::ReadFailed},
                           {"short.dia", PresetStatus::ReadFailed},
                           {"huge.dia", PresetStatus::ReadFailed}};
    for (const Case& c : single) {
        EXPECT_EQ(importMode(*store, path(c.name), true), c.expected) << c.name;
        EXPECT_EQ(everything(*store), before) << c.name;
    }
    const Case banks[] = {{"missing.dat", PresetStatus::OpenFailed},
                          {"short.dat", PresetStatus::ReadFailed},
                          {"torn.dat", PresetStatus::ReadFailed}};
    for (const Case& c : banks) {
        EXPECT_EQ(importAll(*store, path(c.name), true).status, c.expected) << c.name;
        EXPECT_EQ(everything(*store), before) << c.name;
    }
    // A .dia name handed to importAll is reported as ignored rather than as a failure, and it
    // still changes nothing.
    const ImportAllResult wrongName = importAll(*store, path("short.dia"), true);
    EXPECT_TRUE(wrongName.ignored);
    EXPECT_EQ(everything(*store), before);
}

TEST_F(PresetTest, BankRoundTripsInTheNewerLayout) {
    for (int n = 1; n <= kStoredModes; ++n) {
        pattern(store->storedMode(n), static_cast<unsigned>(n));
        linksOff(store->storedMode(n));
        pattern(store->storedSystem(n), static_cast<unsigned>(100 + n));
    }
    store->storedSystem(1).setByte(system::kCurrentMode, 5);
    pattern(store->fileHeaderSystem, 250);
    ASSERT_EQ(exportAll(*store, path("bank"), false), PresetStatus::Done);
    const auto bytes = fileBytes(dir / "bank.dat");
    // 66 + 21 * 2712 = 57018 bytes, then the flag byte at index 57018, make the older 57019-byte
    // bank; the newer one adds a 66-byte system block per mode: 57019 + 21 * 66 = 58405.
    ASSERT_EQ(bytes.size(), 58405u);

    auto other = std::make_unique<ParamStore>();
    const ImportAllResult r = importAll(*other, path("bank.dat"), true);
    ASSERT_EQ(r.status, PresetStatus::Done);
    // bankHasSystemBlocks is 1 for the 58405-byte layout; the older-bank test sees 0.
    EXPECT_EQ(r.bankHasSystemBlocks, 1);
    // Byte for byte, but for the bank flag, which the owner sets after an import.
    auto again = writeBank(*other, true);
    // The last argument of exportAll and writeBank decides byte 57018: false wrote 0 above and
    // true writes 1 here. Once that byte is matched, the rest must be identical.
    EXPECT_EQ(bytes[57018], 0);
    EXPECT_EQ(again[57018], 1);
    again[57018] = 0;
    EXPECT_EQ(again, bytes);
    // Mode 1's block names mode 5 as current: the working copies take mode 5.
    EXPECT_TRUE(other->working.sameAs(other->storedMode(5)));
    EXPECT_TRUE(other->workingSystem.sameAs(other->storedSystem(5)));
    EXPECT_TRUE(other->mirror.sameAs(other->working));
    EXPECT_TRUE(other->mirrorSystem.sameAs(other->workingSystem));
}

TEST_F(PresetTest, OlderBankTakesModeOnesBlockFromItsHeader) {
    // 57019 bytes is the older bank: a 66-byte header block, 21 images of 2712 bytes, and the flag
    // byte.
    std::vector<std::uint8_t> bytes(57019);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    // Image n starts at 66 + 2712 * n; its link bytes are zeroed so import copies nothing between
    // channels.
    for (int n = 0; n < kStoredModes; ++n)
        for (std::size_t at : {image::kMicLink, image::kMusicLink, image::kMainLink,
                               image::kRearLink, image::kSurroundLink})
            bytes[66 + 2712 * static_cast<std::size_t>(n) + at] = 0;
    bytes[system::kCurrentMode] = 0; // names no mode: mode 1 stands in
    writeBytes(dir / "old.dat", bytes);
    // Stored system 2 gets a pattern of its own; an older bank holds a single system block, so
    // this block must survive the import.
    pattern(store->storedSystem(2), 42);
    const auto second = store->storedSystem(2).snapshot();

    const ImportAllResult r = importAll(*store, path("old.dat"), false);
    ASSERT_EQ(r.status, PresetStatus::Done);
    EXPECT_EQ(r.bankHasSystemBlocks, 0);
    // Mode 1's stored system block comes from the file's first kSystemBlockSize bytes, its header.
    for (std::size_t i = 0; i < kSystemBlockSize; ++i)
        EXPECT_EQ(store->storedSystem(1).byte(i), bytes[i]);
    EXPECT_EQ(store->storedSystem(2).snapshot(), second);
    EXPECT_TRUE(store->working.sameAs(store->storedMode(1)));
    // Mode 21, the last, is read from the image at 66 + 2712 * 20.
    EXPECT_EQ(store->storedMode(21).byte(100), bytes[66 + 2712 * 20 + 100]);
}

TEST_F(PresetTest, AFailedWriteLeavesThePreviousFileIntact) {
    pattern(store->working, 8);
    linksOff(store->working);
    ASSERT_EQ(exportMode(*store, path("keep.dia")), PresetStatus::Done);
    const auto original = fileBytes(dir / "keep.dia");
    // Blocking the temporary path with a directory makes the write fail before the old file is
    // replaced, so the file must still hold the first export.
    fs::create_directories(dir / "keep.dia.part"); // the temporary cannot be created
    pattern(store->working, 9);
    linksOff(store->working);
    EXPECT_EQ(exportMode(*store, path("keep.dia")), PresetStatus::WriteFailed);
    EXPECT_EQ(fileBytes(dir / "keep.dia"), original);
    // A path whose parent directory does not exist fails the same way.
    EXPECT_EQ(exportMode(*store, path("nodir/x.dia")), PresetStatus::WriteFailed);
}

TEST_F(PresetTest, AFailedSaveMakesNoLinkCopies) {
    // The working copy and stored mode 3 both have the music link on and a left value set, so a
    // save that went through would copy values; after each failed save the whole store must match
    // its earlier bytes.
    store->working.setByte(image::kMusicLink, 1);
    store->working.setByte(image::kMusicLeft + 20, 99);
    store->storedMode(3).setByte(image::kMusicLink, 1);
    store->storedMode(3).setByte(image::kMusicLeft + 20, 98);
    const auto before = everything(*store);
    EXPECT_EQ(exportMode(*store, path("nodir/x.dia")), PresetStatus::WriteFailed);
    EXPECT_EQ(exportAll(*store, path("nodir/x.dat"), true), PresetStatus::WriteFailed);
    EXPECT_EQ(everything(*store), before);
}

TEST_F(PresetTest, APresetThatIsASymbolicLinkIsWrittenThroughIt) {
    fs::create_directories(dir / "real");
    writeBytes(dir / "real" / "room.dia", {1, 2, 3});
    std::error_code ec;
    // The link target is relative and resolves from dir, so it points at dir/real/room.dia.
    fs::create_symlink(fs::path("real") / "room.dia", dir / "room.dia", ec);
    // Windows grants symbolic links to administrators and developer mode only.
    if (ec == std::errc::function_not_supported || ec == std::errc::operation_not_permitted)
        GTEST_SKIP() << "this system makes no symbolic links: " << ec.message();
    ASSERT_FALSE(ec) << ec.message();
    pattern(store->working, 6);
    linksOff(store->working);
    ASSERT_EQ(exportMode(*store, path("room.dia")), PresetStatus::Done);
    // Export must write through the link: it stays a link, the target receives a full file with
    // the image after the system block, and no .part temporary is left anywhere under dir.
    EXPECT_TRUE(fs::is_symlink(dir / "room.dia"));
    const auto written = fileBytes(dir / "real" / "room.dia");
    ASSERT_EQ(written.size(), kSingleModeFileSize);
    const auto image = store->working.snapshot();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin() + kSystemBlockSize));
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// The 8-bit sum of every byte of an image.
std::uint8_t sumOf(const ModeImage& img) {
    const auto bytes = img.snapshot();
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u) & 0xFF);
}

TEST_F(PresetTest, ImportsApplyTheLinksThatAreOnBeforeTheFileSum) {
    // The same parameter, 20 bytes into the left and the right music records.
    constexpr std::size_t kLeftGain = image::kMusicLeft + 20, kRightGain = image::kMusicRight + 20;
    pattern(store->working, 21);
    linksOff(store->working);
    store->working.setByte(image::kMusicLink, 1);
    store->working.setByte(kLeftGain, 99);
    store->working.setByte(kRightGain, 3);
    // A hand-built .dia file: an all-zero system block followed by the image with the music link
    // on, left 99 and right 3.
    std::vector<std::uint8_t> single(kSystemBlockSize);
    const auto image = store->working.snapshot();
    single.insert(single.end(), image.begin(), image.end());
    writeBytes(dir / "linked.dia", single);

    auto other = std::make_unique<ParamStore>();
    ASSERT_EQ(importMode(*other, path("linked.dia"), true), PresetStatus::Done);
    // Import copies left onto right, so the working copy and its mirror both hold 99 instead of
    // the file's 3.
    EXPECT_EQ(other->working.byte(kRightGain), 99);
    EXPECT_EQ(other->mirror.byte(kRightGain), 99);
    // withoutSum is the imported image with the file's original sum byte put back. Its 8-bit sum
    // is what import computed, so the stored sum covers the image after the link copy, not the
    // bytes in the file.
    ModeImage withoutSum;
    withoutSum.assign(other->working);
    withoutSum.setByte(image::kFileSum, image[image::kFileSum]);
    EXPECT_EQ(other->working.byte(image::kFileSum), sumOf(withoutSum))
        << "the sum covers the image with the copy made";

    // An older bank with the same linked image in every slot, at kSystemBlockSize + kModeImageSize
    // * n, and current mode 4 in its header.
    std::vector<std::uint8_t> bank(kBankFileSizeOld);
    for (std::size_t n = 0; n < kStoredModes; ++n)
        std::copy(image.begin(), image.end(),
                  bank.begin() +
                      static_cast<std::ptrdiff_t>(kSystemBlockSize + kModeImageSize * n));
    bank[system::kCurrentMode] = 4;
    writeBytes(dir / "linked.dat", bank);
    auto third = std::make_unique<ParamStore>();
    ASSERT_EQ(importAll(*third, path("linked.dat"), false).status, PresetStatus::Done);
    // Every stored mode gets the copy, and so does the working copy taken from mode 4.
    for (int n = 1; n <= kStoredModes; ++n)
        EXPECT_EQ(third->storedMode(n).byte(kRightGain), 99) << n;
    EXPECT_EQ(third->working.byte(kRightGain), 99) << "mode 4 taken over with its copy";
    EXPECT_EQ(third->mirror.byte(kRightGain), 99);
}

TEST_F(PresetTest, OfflineRecallTakesTheStoredModeAndItsNumber) {
    pattern(store->storedMode(4), 12);
    pattern(store->workingSystem, 13);
    // Recalling mode 4 copies it into the working copy and the mirror and writes 4 into the
    // current-mode byte; other system bytes stay, so byte 1 keeps (1 * 31 + 13) & 0xFF = 44.
    recallOffline(*store, 4);
    EXPECT_TRUE(store->working.sameAs(store->storedMode(4)));
    EXPECT_TRUE(store->mirror.sameAs(store->working));
    EXPECT_EQ(store->workingSystem.byte(system::kCurrentMode), 4);
    EXPECT_EQ(store->workingSystem.byte(1), (1 * 31 + 13) & 0xFF);
    const auto before = everything(*store);
    // Mode numbers 22 and 0 are refused, and the store stays as everything() recorded it.
    recallOffline(*store, 22);
    recallOffline(*store, 0);
    EXPECT_EQ(everything(*store), before);
}

} // namespace

// Each way the working copy becomes "stored somewhere" marks the reference copy; a failed file
// operation does not, and only the synced system bytes count as edits.
TEST_F(PresetTest, ReferenceCopyFollowsWhatIsStoredSomewhere) {
    initialiseModel(*store, dir);
    markReference(*store);
    EXPECT_FALSE(differsFromReference(*store));
    // Changing the system password and the current mode must not count as an edit, while the music
    // volume does.
    store->workingSystem.setByte(system::kSystemPassword, '9');
    store->workingSystem.setByte(system::kCurrentMode, 7);
    EXPECT_FALSE(differsFromReference(*store)) << "passwords and the program are not edits";
    store->workingSystem.setByte(system::kMusicVolume, 33);
    EXPECT_TRUE(differsFromReference(*store));
    markReference(*store);

    // edit() adds 1 to the byte 2 past the offset bandRecord(3, 1) returns, wrapping from 255 to
    // 0, and requires the store to differ from its reference.
    const std::size_t gain = bandRecord(3, 1) + 2;
    const auto edit = [&] {
        store->working.setByte(gain, static_cast<std::uint8_t>(store->working.byte(gain) + 1));
        ASSERT_TRUE(differsFromReference(*store));
    };
    edit();
    ASSERT_EQ(exportMode(*store, path("a.dia")), PresetStatus::Done);
    EXPECT_FALSE(differsFromReference(*store)) << "export";

    edit();
    // A directory under the preset's name makes this export fail.
    fs::create_directories(dir / "blocked.dia");
    EXPECT_NE(exportMode(*store, path("blocked.dia")), PresetStatus::Done);
    EXPECT_TRUE(differsFromReference(*store)) << "a failed export stores nothing";
    EXPECT_NE(importMode(*store, path("missing.dia"), true), PresetStatus::Done);
    EXPECT_TRUE(differsFromReference(*store)) << "a failed import replaces nothing";
    ASSERT_EQ(importMode(*store, path("a.dia"), true), PresetStatus::Done);
    EXPECT_FALSE(differsFromReference(*store)) << "import";

    edit();
    // A bank export leaves the working copy differing from the reference; importing that bank then
    // marks the reference.
    ASSERT_EQ(exportAll(*store, path("bank.dat"), true), PresetStatus::Done);
    EXPECT_TRUE(differsFromReference(*store)) << "a bank export does not hold the working copy";
    ASSERT_FALSE(importAll(*store, path("bank.dat"), true).ignored);
    EXPECT_FALSE(differsFromReference(*store)) << "import all";

    edit();
    // Recalling a stored mode makes the working copy match the reference again.
    recallOffline(*store, 4);
    EXPECT_FALSE(differsFromReference(*store)) << "recall";
}

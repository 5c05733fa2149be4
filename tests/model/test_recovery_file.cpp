/*
 * Tests the recovery file, which holds one single-mode image with its port, save time and an
 * optional processor mode and name. Records go out through writeRecovery or encodeRecovery and
 * come back through readRecovery or decodeRecovery. The tests check exact round trips, reading of
 * the older version-1 layout and rejection of any damaged byte. They also check that an
 * interrupted write leaves the old file, that a damaged file can be moved aside, and how
 * restoreRecovery fills a ParamStore.
 */
#include "model/RecoveryFile.h"
#include "model/ReferenceCopy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace kesmo;
namespace fs = std::filesystem;

namespace {

// A full record: dia bytes (i * 7 + 3) cut to 8 bits over kSingleModeFileSize, a port string, a
// save time, and a processor mark in mode 7 whose fixed-size name array starts with "Room 3".
RecoveryRecord sample() {
    RecoveryRecord r;
    r.dia.resize(kSingleModeFileSize);
    for (std::size_t i = 0; i < r.dia.size(); ++i)
        r.dia[i] = static_cast<std::uint8_t>(i * 7 + 3);
    r.port = "/dev/pts/7";
    r.savedAt = 1'800'000'000;
    ProcessorMark mark;
    mark.mode = 7;
    const std::string name = "Room 3";
    std::copy(name.begin(), name.end(), mark.name.begin());
    r.processor = mark;
    return r;
}

// A file as the editor wrote it before the processor's mode and name were recorded.
std::vector<std::uint8_t> versionOneFile(const RecoveryRecord& r) {
    // Built here: an eight-byte tag, version byte 1, the save time as eight little-endian bytes,
    // the port length as two little-endian bytes, the port, the dia bytes, then a 32-bit FNV-1a
    // hash of all of these appended little-endian.
    std::vector<std::uint8_t> out = {'K', 'E', 'S', 'M', 'O', 'R', 'E', 'C', 1};
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(r.savedAt) >> (8 * i)));
    // Only the low length byte is filled and the high one is 0, which holds for ports under 256
    // characters.
    out.push_back(static_cast<std::uint8_t>(r.port.size()));
    out.push_back(0);
    out.insert(out.end(), r.port.begin(), r.port.end());
    out.insert(out.end(), r.dia.begin(), r.dia.end());
    std::uint32_t h = 2166136261u;
    for (const std::uint8_t b : out) {
        h ^= b;
        h *= 16777619u;
    }
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(h >> (8 * i)));
    return out;
}

class RecoveryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at once apart; the directory is removed
        // first in case an earlier run left it.
        dir = fs::temp_directory_path() / ("kesmo-recovery-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / kRecoveryFileName;
    }
    void TearDown() override { fs::remove_all(dir); }
    void put(const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    fs::path dir, file;
};

TEST_F(RecoveryFileTest, ARecordComesBackAsWritten) {
    const RecoveryRecord r = sample();
    ASSERT_TRUE(writeRecovery(file, r));
    RecoveryRecord back;
    ASSERT_EQ(readRecovery(file, back), RecoveryState::Good);
    EXPECT_EQ(back.dia, r.dia);
    EXPECT_EQ(back.port, r.port);
    EXPECT_EQ(back.savedAt, r.savedAt);
    EXPECT_EQ(back.processor, r.processor);
    EXPECT_EQ(processorName(*back.processor), "Room 3");
    // A successful write leaves no .part temporary beside the file.
    EXPECT_FALSE(fs::exists(fs::path(file) += ".part"));
    RecoveryRecord unknown = sample();
    // A record without a processor must come back without one.
    unknown.processor.reset();
    ASSERT_TRUE(writeRecovery(file, unknown));
    ASSERT_EQ(readRecovery(file, back), RecoveryState::Good);
    EXPECT_FALSE(back.processor.has_value());
}

TEST_F(RecoveryFileTest, AFileWrittenBeforeTheProcessorWasRecordedIsReadAsItWas) {
    const RecoveryRecord r = sample();
    put(versionOneFile(r));
    RecoveryRecord back;
    ASSERT_EQ(readRecovery(file, back), RecoveryState::Good);
    EXPECT_EQ(back.dia, r.dia);
    EXPECT_EQ(back.port, r.port);
    EXPECT_EQ(back.savedAt, r.savedAt);
    EXPECT_FALSE(back.processor.has_value());
    std::vector<std::uint8_t> cut = versionOneFile(r);
    // Dropping the last hash byte must make the version-1 bytes undecodable.
    cut.pop_back();
    EXPECT_FALSE(decodeRecovery(cut, back));
}

// Cut short anywhere, grown, a byte flipped, another version or port length: never loaded,
// and the record handed in stays untouched.
TEST_F(RecoveryFileTest, DamagedBytesAreNeverLoaded) {
    const std::vector<std::uint8_t> good = encodeRecovery(sample());
    std::vector<std::vector<std::uint8_t>> damaged;
    // Cuts: empty, inside the tag, just after the fixed header (8 + 1 + 8 + 2 = 19), halfway,
    // without the 4-byte hash, and one byte short.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{19}, good.size() / 2,
                                   good.size() - 4, good.size() - 1})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
    damaged.push_back(good);
    // The whole file with one extra byte.
    damaged.back().push_back(0);
    // The processor-known flag sits right after the port.
    const std::size_t flag = 8 + 1 + 8 + 2 + sample().port.size();
    // Flipped bits: tag, version, port length, a byte after the processor flag, the flag itself, a
    // dia byte, and the last hash byte.
    for (const std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{17}, std::size_t{30},
                                 flag, good.size() - 100, good.size() - 1}) {
        damaged.push_back(good);
        damaged.back()[at] ^= 0x01;
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        RecoveryRecord out;
        // A sentinel port shows that decodeRecovery leaves the output record alone when it fails.
        out.port = "untouched";
        EXPECT_FALSE(decodeRecovery(damaged[i], out));
        EXPECT_EQ(out.port, "untouched");
        put(damaged[i]);
        // The same bytes read from disk are reported as Damaged; after the file is removed below,
        // the result is Missing.
        EXPECT_EQ(readRecovery(file, out), RecoveryState::Damaged);
    }
    fs::remove(file);
    RecoveryRecord out;
    EXPECT_EQ(readRecovery(file, out), RecoveryState::Missing);
}

// A crash after the new bytes are written but before the rename leaves the previous file as it
// was, and the next write still lands.
TEST_F(RecoveryFileTest, ACrashBeforeTheRenameLeavesThePreviousFile) {
    RecoveryRecord first = sample();
    ASSERT_TRUE(writeRecovery(file, first));
    RecoveryRecord second = sample();
    second.dia[100] ^= 0xFF;
    second.savedAt += 2;
    // The callable passed third returns false, stopping the write before the rename; writeRecovery
    // reports false and the first record must still read back.
    EXPECT_FALSE(writeRecovery(file, second, [] { return false; }));
    RecoveryRecord back;
    ASSERT_EQ(readRecovery(file, back), RecoveryState::Good);
    EXPECT_EQ(back.dia, first.dia);
    EXPECT_EQ(back.savedAt, first.savedAt);
    // The next ordinary write must still succeed and replace the file.
    ASSERT_TRUE(writeRecovery(file, second));
    ASSERT_EQ(readRecovery(file, back), RecoveryState::Good);
    EXPECT_EQ(back.dia, second.dia);
}

TEST_F(RecoveryFileTest, ADamagedFileIsMovedAside) {
    put({1, 2, 3});
    // The damaged file is renamed to its own path plus ".damaged-" and the given number, keeping
    // its 3 bytes.
    const fs::path aside = moveRecoveryAside(file, 42);
    EXPECT_EQ(aside, fs::path(file) += ".damaged-42");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(fs::file_size(aside), 3u);
}

// Restoring fills the working copy only: the reference stays, so a connect still asks.
TEST_F(RecoveryFileTest, RestoreFillsTheWorkingCopyAndLeavesTheReference) {
    auto store = std::make_unique<ParamStore>();
    // Marking the reference on the empty store first gives a reference that the restored image
    // must differ from.
    markReference(*store);
    const RecoveryRecord r = sample();
    restoreRecovery(*store, r);
    EXPECT_EQ(writeSingleMode(*store), r.dia);
    EXPECT_TRUE(differsFromReference(*store));
    // Reference and mirror keep the empty store's value at byte 5, so neither took the restored
    // bytes.
    EXPECT_EQ(store->reference.byte(5), 0);
    EXPECT_EQ(store->mirror.byte(5), 0);
    // recoveryOf builds a record from the store with a port and a time, and its dia matches the
    // restored bytes.
    EXPECT_EQ(recoveryOf(*store, "p", 9).dia, r.dia);
}

} // namespace

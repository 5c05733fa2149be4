/*
 * Tests the byte layout of a mode image and the system block's volume rules. Block views, output
 * channels and wire band numbers must land on literal offsets, and 16-bit fields at odd offsets
 * must be little-endian. The scene fallback, master volume, mute and maximum rules, and link
 * copies between paired channels are checked too. From the numbers here, scene 1's outputs start
 * at 882, each scene lies 608 bytes after the previous one, channels are 76 bytes apart, and an
 * output's delay sits 74 bytes into its channel.
 */
#include "model/ModeImage.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kesmo;
using namespace kesmo::layout;

namespace {

struct StoreTest : ::testing::Test {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
};

TEST(ModeImage, SixteenBitFieldsAtOddOffsetsAreLittleEndian) {
    auto image = std::make_unique<ModeImage>();
    echoB(*image).setPreDelay(0x1234);
    // 0x1234 is stored low byte first: 0x34 at 125, then 0x12 at 126.
    EXPECT_EQ(image->byte(125), 0x34);
    EXPECT_EQ(image->byte(126), 0x12);
    echoA(*image).hpf().setFreq(0x0169);
    EXPECT_EQ(image->byte(61), 0x69);
    EXPECT_EQ(image->byte(62), 0x01);
    EXPECT_EQ(echoA(*image).hpf().freq(), 0x0169);
    EXPECT_EQ(echoB(*image).preDelay(), 0x1234);
}

TEST(ModeImage, BlockViewsLandOnTheNamedOffsets) {
    auto image = std::make_unique<ModeImage>();
    struct Case {
        const char* what;
        std::size_t offset;
    };
    const Case cases[] = {
        {"music left eq 0", musicLeft(*image).eq(0).offset()},
        {"music right lpf", musicRight(*image).lpf().offset()},
        {"music left main hpf", musicLeft(*image).mainMusicHpf().offset()},
        {"music right dyn eq 2", musicRight(*image).dynEq(2).offset()},
        {"music left high exciter", musicLeft(*image).highExciter().offset()},
        {"mic 2 extra band 4", mic2(*image).extraBand(4).offset()},
        {"mic 1 low exciter", mic1(*image).lowExciter().offset()},
        {"reverb lpf", reverbBlock(*image).lpf().offset()},
        {"scene 3 surround R delay",
         outputChannel(*image, 3, kSurroundR).offset() + output::kDelay},
    };
    // The last value is scene 3's channel 7 (2098 + 7 × 76) plus the delay's 74 bytes.
    const std::size_t expected[] = {568, 728, 670, 858, 708, 533, 382, 178, 2098 + 7 * 76 + 74};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].offset, expected[i]) << cases[i].what;
}

TEST(ModeImage, OutputChannelOffsetCoversTheThreeScenes) {
    EXPECT_EQ(outputChannelOffset(1, 0), 882u);
    EXPECT_EQ(outputChannelOffset(2, 0), 1490u);
    EXPECT_EQ(outputChannelOffset(3, 7), 2098u + 532u);
    // The byte after scene 3's last output channel is the scene select byte.
    EXPECT_EQ(outputChannelOffset(3, 7) + output::kSize, image::kSceneSelect);
}

TEST(ModeImage, BandRecordFollowsTheWireNumbering) {
    struct Case {
        int index;
        int scene;
        std::size_t offset;
    };
    // Wire numbers do not follow image order. Index 40 lies below index 35's offset, and indexes
    // from 121 up fall into output channels of the given scene: 121 is 11 bytes into scene 2's
    // channel 1, and 190 is 45 bytes past that point in scene 3's channel 7.
    const Case cases[] = {
        {0, 1, 568},
        {14, 1, 638},
        {15, 1, 644},
        {20, 1, 732},
        {35, 1, 808},
        {40, 1, 255},
        {60, 1, 356},
        {65, 1, 412},
        {85, 1, 513},
        {90, 1, 20},
        {97, 1, 134},
        {104, 1, 77},
        {110, 1, 107},
        {111, 1, 893},
        {120, 1, 938},
        {121, 2, 1490 + 76 + 11},
        {190, 3, 2098 + 7 * 76 + 11 + 45},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bandRecord(c.index, c.scene), c.offset) << "wire band " << c.index;
}

TEST_F(StoreTest, EditedSceneFallsBackWhenSceneSelectNamesNoScene) {
    setScene(*store, 1);
    EXPECT_EQ(editedScene(*store), 1);
    setScene(*store, 2);
    EXPECT_EQ(editedScene(*store), 2);
    // Auto stores 0 but keeps the edited scene at the last explicit one, 2.
    setScene(*store, 0); // Auto: the fallback set by the last explicit scene
    EXPECT_EQ(store->working.byte(image::kSceneSelect), 0);
    EXPECT_EQ(editedScene(*store), 2);
    // Out of range, so the select byte stays 0.
    setScene(*store, 7); // ignored
    EXPECT_EQ(store->working.byte(image::kSceneSelect), 0);
    // A select value that names no scene falls back to the remembered scene.
    store->working.setByte(image::kSceneSelect, 200); // from the device or a file
    EXPECT_EQ(editedScene(*store), 2);
    store->working.setByte(image::kSceneSelect, 3);
    EXPECT_EQ(editedScene(*store), 3);
}

TEST(SystemBlock, LoweringAMaximumClampsTheMasterVolumeAndClearsItsMute) {
    auto sb = std::make_unique<SystemBlock>();
    // The top bit marks mute and the low seven bits hold the level, here 60.
    sb->setByte(system::kMicVolume, 0x80 | 60); // muted at 60
    // A maximum of 70 is above 60, so the byte is untouched, mute included.
    setMaxVolume(*sb, MasterChannel::Mic, 70);
    EXPECT_EQ(sb->byte(system::kMicVolume), 0x80 | 60);
    // Lowering the maximum to 40 clamps the level to 40 and clears the mute bit, while the music
    // channel stays zero.
    setMaxVolume(*sb, MasterChannel::Mic, 40);
    EXPECT_EQ(sb->byte(system::kMicMaxVolume), 40);
    EXPECT_EQ(sb->byte(system::kMicVolume), 40);
    EXPECT_EQ(sb->byte(system::kMusicVolume), 0);
}

TEST(SystemBlock, TheTopBarsRulesForAMasterVolume) {
    // Each row starts from the music volume byte and maximum, does one thing, and says what the
    // byte holds after it.
    enum class Act { Move, Mute, Unmute, Follow };
    // byte and maximum are written before the action, and after is the whole volume byte expected
    // afterwards.
    const struct {
        const char* what;
        std::uint8_t byte, maximum;
        Act act;
        int position;
        std::uint8_t after;
        int returned; // the volume written, or whether the volume followed
    } cases[] = {
        {"a move writes the volume", 20, 84, Act::Move, 50, 50, 50},
        {"a move unmutes", 0x80 | 20, 84, Act::Move, 30, 30, 30},
        {"a move stops at the maximum", 20, 40, Act::Move, 70, 40, 40},
        {"a move below zero is zero", 20, 40, Act::Move, -5, 0, 0},
        {"mute keeps the volume", 33, 84, Act::Mute, 0, 0x80 | 33, 0},
        {"unmute keeps the volume", 0x80 | 33, 84, Act::Unmute, 0, 33, 0},
        {"a volume above a lowered maximum follows it, unmuted", 0x80 | 60, 40, Act::Follow, 0, 40,
         1},
        {"a volume under the maximum stays, muted or not", 0x80 | 30, 40, Act::Follow, 0, 0x80 | 30,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sb = std::make_unique<SystemBlock>();
        sb->setByte(system::kMusicVolume, c.byte);
        sb->setByte(system::kMusicMaxVolume, c.maximum);
        int returned = 0;
        switch (c.act) {
        case Act::Move:
            // moveMasterVolume returns the level it wrote, clamped to between 0 and the maximum.
            returned = moveMasterVolume(*sb, MasterChannel::Music, c.position);
            break;
        case Act::Mute:
        case Act::Unmute:
            setMasterMute(*sb, MasterChannel::Music, c.act == Act::Mute);
            break;
        case Act::Follow:
            // followMasterMaximum reports whether the level had to drop to the maximum.
            returned = followMasterMaximum(*sb, MasterChannel::Music) ? 1 : 0;
            break;
        }
        EXPECT_EQ(sb->byte(system::kMusicVolume), c.after);
        EXPECT_EQ(returned, c.returned);
        const MasterVolume level = masterLevel(*sb, MasterChannel::Music);
        // masterLevel splits the byte: the low seven bits give the volume, and bit 0x80 gives
        // mute.
        EXPECT_EQ(level.volume, c.after & 0x7F);
        EXPECT_EQ(level.muted, (c.after & 0x80) != 0);
        EXPECT_EQ(level.maximum, c.maximum);
        EXPECT_EQ(sb->byte(system::kMicVolume), 0) << "another channel is left alone";
    }
}

TEST_F(StoreTest, OutputLinkCopyKeepsTheRightChannelsMuteAndDelay) {
    // The i * 7 + 3 pattern gives neighbouring bytes different values, so any copied or kept byte
    // can be told apart.
    for (std::size_t i = 0; i < kModeImageSize; ++i)
        store->working.setByte(i, static_cast<std::uint8_t>(i * 7 + 3));
    store->mirror.assign(store->working);
    linkCopy(*store, Link::Rear);
    for (int scene = 1; scene <= 3; ++scene) {
        const std::size_t l = outputChannelOffset(scene, kRearL);
        const std::size_t r = outputChannelOffset(scene, kRearR);
        // Byte 0 of a channel is its mute, which the right channel keeps.
        EXPECT_NE(store->working.byte(r), store->working.byte(l)) << "mute is the right's own";
        for (std::size_t rel = 1; rel < output::kDelay; ++rel)
            EXPECT_EQ(store->working.byte(r + rel), store->working.byte(l + rel));
        // The expected delay is recomputed from the fill pattern at the right channel's own bytes
        // 74 and 75, so the delay was not copied.
        EXPECT_EQ(store->working.word(r + output::kDelay),
                  static_cast<std::uint16_t>((((r + 74) * 7 + 3) & 0xFF) |
                                             (((r + 75) * 7 + 3) & 0xFF) << 8));
    }
    // The mirror matches the working copy afterwards, so the link copy updated the mirror as well.
    EXPECT_TRUE(store->working.sameAs(store->mirror));
}

TEST_F(StoreTest, StoredModeLinkCopyTouchesOnlyThatImage) {
    ModeImage& stored = store->storedMode(4);
    mic1(stored).setByte(mic::kMicLevel, 33);
    // The copy runs on stored mode 4 alone, leaving both the working copy and the mirror at zero.
    linkCopy(stored, Link::Mic);
    EXPECT_EQ(stored.byte(image::kMic2), 33);
    EXPECT_EQ(store->working.byte(image::kMic2), 0);
    EXPECT_EQ(store->mirror.byte(image::kMic2), 0);
}

} // namespace

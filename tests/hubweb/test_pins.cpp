/*
 * Tests PIN handling: which strings count as PINs, how a Pins store opened on a file sets, checks
 * and persists one PIN per role, and how opening refuses a file it cannot read. The round-trip
 * test writes through one Pins object, inspects the raw file bytes and permissions, then reopens
 * the file as a restarted hub would to check what survived.
 */
#include "ScratchFolder.h"
#include "hubweb/Pins.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace kesmo;

namespace {

// Reads the whole file in binary mode so the test can search the stored bytes as text; a file that
// cannot be opened yields an empty string.
std::string contentsOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bounds are inclusive: 4 and 12 digits pass, 3 and 13 fail. Empty text, a letter, a space, a
// sign and non-ASCII digits are all refused, so only ASCII digits count.
TEST(PinsTest, OnlyFourToTwelveDigitsArePins) {
    // clang-format off
    const std::pair<const char*, bool> cases[] = {
        {"1234", true}, {"000000000000", true}, {"123", false}, {"1234567890123", false},
        {"12a4", false}, {"12 34", false}, {"", false}, {"١٢٣٤", false}, {"-1234", false},
    };
    // clang-format on
    for (const auto& [pin, valid] : cases)
        EXPECT_EQ(isValidPin(pin), valid) << pin;
}

TEST(PinsTest, PinsAreStoredHashedPrivatelyAndTellTheirRole) {
    ScratchFolder dir;
    const auto file = dir / "pins.json";
    {
        // The inner scope destroys this Pins object before the file is read, so every check after
        // it sees only what reached the disk.
        auto pins = Pins::open(file);
        ASSERT_TRUE(pins);
        EXPECT_FALSE(pins->check("1234")); // no PIN yet: nothing logs in
        ASSERT_TRUE(pins->setPin(Role::Staff, "1234"));
        ASSERT_TRUE(pins->setPin(Role::Technician, "987654"));
        std::string error;
        // A PIN already held by another role is refused with an error; check() returns a single
        // Role, so one PIN may map to only one role.
        EXPECT_FALSE(pins->setPin(Role::Technician, "1234", &error)); // the staff PIN
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(pins->setPin(Role::Staff, "12", &error));
    }
    const std::string text = contentsOf(file);
    // The plain PIN must not appear anywhere in the file, while the argon2id hash marker must.
    EXPECT_EQ(text.find("1234"), std::string::npos);
    EXPECT_NE(text.find("$argon2id$"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits, leaving exactly owner read and write.
    EXPECT_EQ(st.st_mode & 07777, 0600U);
    // No pins.json.new may remain beside the store once the writes have returned.
    EXPECT_FALSE(std::filesystem::exists(dir / "pins.json.new"));

    auto pins = Pins::open(file); // as a restarted hub reads them
    ASSERT_TRUE(pins);
    EXPECT_EQ(pins->check("1234"), Role::Staff);
    EXPECT_EQ(pins->check("987654"), Role::Technician);
    // Near misses fail: a prefix extended by one digit, and a PIN one digit short.
    EXPECT_FALSE(pins->check("12345"));
    EXPECT_FALSE(pins->check("98765"));
    ASSERT_TRUE(pins->setPin(Role::Staff, "5555"));
    // Replacing the staff PIN retires the old one at once, and a third open sees the new one.
    EXPECT_FALSE(pins->check("1234"));
    EXPECT_EQ(Pins::open(file)->check("5555"), Role::Staff);
}

TEST(PinsTest, AFileThatIsNotOursIsRefused) {
    ScratchFolder dir;
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"not JSON",         "staff=1234"},
        {"not an object",    "[\"$argon2id$\"]"},
        {"a hash not text",  "{\"staff\": 1234}"},
    };
    // clang-format on
    for (const auto& [what, text] : cases) {
        // The temporary stream is flushed and closed at the end of this statement, before open()
        // reads the file.
        std::ofstream(dir / "pins.json") << text;
        std::string error;
        EXPECT_FALSE(Pins::open(dir / "pins.json", &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

} // namespace

/*
 * Checks that Event is manual-reset: it stays set until reset, repeating set or reset changes
 * nothing, and isSet only reads.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

using namespace kesmo;

namespace {

TEST(Event, ManualResetStaysSetUntilReset) {
    Event e;
    ASSERT_TRUE(e.valid());
    EXPECT_FALSE(e.isSet());
    e.set();
    e.set();
    EXPECT_TRUE(e.isSet());
    EXPECT_TRUE(e.isSet()) << "looking does not reset";
    e.reset();
    EXPECT_FALSE(e.isSet());
    e.reset();
    EXPECT_FALSE(e.isSet());
}

} // namespace

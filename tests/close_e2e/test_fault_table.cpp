#include "tests/shell/NeverLoseSupport.h"

#include <gtest/gtest.h>

// Link faults × the moment an edit is made, each with the edit in flight when the window
// closes: the edit is on the simulator, or it is still in the working copy and the close
// question told the user. Never silently gone.
namespace kesmo::test {
namespace {

enum class Moment { SliderDrag, TypedValue, Close };

struct FaultCase {
    const char* fault; // as kesmo-sim's --fault names it
    Moment moment;
};

const char* momentName(Moment m) {
    const char* names[] = {"SliderDrag", "TypedValue", "Close"};
    return names[static_cast<int>(m)];
}

std::string name(const ::testing::TestParamInfo<FaultCase>& info) {
    std::string fault = info.param.fault;
    std::erase(fault, ':');
    return fault + "_at" + momentName(info.param.moment);
}

class FaultTableTest : public NeverLoseTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTableTest, TheEditIsDeliveredOrTheUserIsTold) {
    const FaultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTab(kMicTab));
    const std::vector<std::uint8_t> before = workingBytes();
    // The volume travels as code 1, a band gain as code 3.
    const std::string rule = std::string(c.fault) + (c.moment == Moment::SliderDrag ? "@1" : "@3");
    std::string error;
    const std::optional<sim::FaultRule> fault = sim::parseFaultRule(rule, error);
    ASSERT_TRUE(fault) << error;
    sim.engine.addFault(*fault);
    switch (c.moment) {
    case Moment::SliderDrag:
        dragVolume(37);
        break;
    case Moment::TypedValue:
        typeGain("6", false);
        break;
    case Moment::Close:
        typeGain("6", true);
        break;
    }
    dialogs.answers = {2}; // Close anyway, should it ask
    window->close();
    EXPECT_FALSE(window->isVisible());

    const std::vector<std::uint8_t> edited = workingBytes();
    ASSERT_NE(edited, before) << "the edit is in the working copy";
    const bool onDevice = sameSettings(liveBytes(sim), edited);
    const bool told =
        dialogs.questions.size() == 1 && !dialogs.questions[0].starts_with("0 ") &&
        dialogs.questions[0].find("changes have not reached the processor.") != std::string::npos;
    std::printf("fault %-12s moment %-10s: %s%s\n", c.fault, momentName(c.moment),
                onDevice ? "on the simulator" : "not on the simulator",
                told ? ", kept and the user told" : "");
    EXPECT_TRUE(onDevice || told) << "silently lost";
    const std::string_view kind(c.fault);
    if (kind.starts_with("Delay")) {
        EXPECT_TRUE(onDevice && dialogs.questions.empty()) << "a slow device still gets it";
    } else {
        // Without an acknowledgement the program cannot know: it tells. A bad checksum spoils
        // only the answer, so the device may have the edit all the same.
        EXPECT_TRUE(told);
        if (!kind.starts_with("BadChecksum")) {
            EXPECT_FALSE(onDevice);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTableTest,
    ::testing::Values(
        FaultCase{"Silent", Moment::SliderDrag}, FaultCase{"Silent", Moment::TypedValue},
        FaultCase{"Silent", Moment::Close}, FaultCase{"HangUp", Moment::SliderDrag},
        FaultCase{"HangUp", Moment::TypedValue}, FaultCase{"HangUp", Moment::Close},
        FaultCase{"BadChecksum", Moment::SliderDrag}, FaultCase{"BadChecksum", Moment::TypedValue},
        FaultCase{"BadChecksum", Moment::Close}, FaultCase{"Delay:400", Moment::SliderDrag},
        FaultCase{"Delay:400", Moment::TypedValue}, FaultCase{"Delay:400", Moment::Close}),
    name);

} // namespace
} // namespace kesmo::test

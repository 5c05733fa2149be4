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

// A connect that opens a port and never completes (the first at the start, or a reconnect after
// the link was lost), with the edit made before it ("Send my settings") or after it: the edit
// is on no processor, and closing tells.
enum class ConnectFault { NeverCompletes, ReconnectFails };
enum class EditAt { Before, After };
struct ConnectCase {
    ConnectFault fault;
    EditAt edit;
};

std::string connectCaseName(const ::testing::TestParamInfo<ConnectCase>& info) {
    return std::string(info.param.fault == ConnectFault::NeverCompletes ? "NeverCompletes"
                                                                        : "ReconnectFails") +
           (info.param.edit == EditAt::Before ? "_editBefore" : "_editAfter");
}

class ConnectFaultTest : public NeverLoseTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectFaultTest, TheEditIsKeptAndTheUserIsTold) {
    const ConnectCase& c = GetParam();
    SimDevice silent;
    silent.engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    if (c.fault == ConnectFault::NeverCompletes) {
        ASSERT_NO_FATAL_FAILURE(openOffline());
    } else {
        ASSERT_NO_FATAL_FAILURE(openTab(kMicTab));
        QTest::mouseClick(window->control(kConnectButton), Qt::LeftButton);
        ASSERT_EQ(linkState().connected, 0);
    }
    const std::vector<std::uint8_t> before = workingBytes();
    if (c.edit == EditAt::Before)
        dragVolume(37);
    candidates.serial = {silent.path()};
    dialogs.answers = {0}; // Send my settings, should it ask
    dialogs.messages.clear();
    QTest::mouseClick(window->control(kConnectButton), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); })) << "no device answered";
    ASSERT_EQ(linkState().connected, 0);
    if (c.edit == EditAt::After)
        dragVolume(37);
    dialogs.questions.clear();
    dialogs.answers = {2}; // Close anyway
    window->close();
    EXPECT_FALSE(window->isVisible());

    const std::vector<std::uint8_t> edited = workingBytes();
    ASSERT_NE(edited, before) << "the edit is in the working copy";
    const bool told =
        dialogs.questions.size() == 1 &&
        dialogs.questions[0].find("changes have not reached the processor.") != std::string::npos;
    std::printf("%-26s edit %-6s: not on the simulator%s\n",
                c.fault == ConnectFault::NeverCompletes ? "a connect never completes"
                                                        : "a reconnect fails",
                c.edit == EditAt::Before ? "before" : "after", told ? ", the user told" : "");
    EXPECT_TRUE(told) << "silently lost";
    EXPECT_FALSE(sameSettings(liveBytes(sim), edited));
}

INSTANTIATE_TEST_SUITE_P(
    Connects, ConnectFaultTest,
    ::testing::Values(ConnectCase{ConnectFault::NeverCompletes, EditAt::Before},
                      ConnectCase{ConnectFault::NeverCompletes, EditAt::After},
                      ConnectCase{ConnectFault::ReconnectFails, EditAt::Before},
                      ConnectCase{ConnectFault::ReconnectFails, EditAt::After}),
    connectCaseName);

} // namespace
} // namespace kesmo::test

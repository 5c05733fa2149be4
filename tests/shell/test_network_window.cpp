#include "controls/FontStatic.h"
#include "devicelink/PortDiscovery.h"
#include "shell/Show_Dlg.h"
#include "tests/network/Ser2net.h"
#include "tests/shell/ShellTestSupport.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

// The editor finds the processor behind a serial device server through KESMO_PORTS.
namespace kesmo::test {
namespace {

namespace sb = layout::system;

// Sets an environment variable for the length of a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* before = std::getenv(name))
            m_before = before;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_before)
            ::setenv(m_name, m_before->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_before;
};

TEST(NetworkWindow, ConnectsThroughTcpFromKesmoPortsAndAnEditReachesTheSimulator) {
    FreshModel model;
    AnsweringDialogs dialogs;
    SimDevice sim;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Ser2net server({{sim.path(), false}}, dir.path().toStdString());
    // Discovery as the program does it: the address comes first among the candidates.
    const ScopedVariable ports(kExtraPortsVariable, server.address(0));
    KesmoSetup setup;
    setup.languageMode = 0;
    setup.clock = &noPauseClock();
    setup.screenSize = QSize(1920, 1080);
    KesmoDlg window(setup);
    window.show();
    // The working mode taken over (the program label names it) refreshes the top bar: a drag
    // before it would be overwritten.
    ASSERT_TRUE(waitFor([&] {
        return linkState().connected != 0 && sim.engine.count(130) >= 1 &&
               window.progress()->face() == Show_Dlg::Face::Hidden &&
               window.control<FontStatic>(3830)->text() != QStringLiteral("Off Line");
    }));

    auto& volume = *window.control<BitmapSlider>(3820);
    dragSlider(volume, pixelOf(volume, 27));
    const int level = volume.getPos();
    ASSERT_NEAR(level, 27, 1);
    ASSERT_TRUE(waitFor([&] { return sim.engine.state().system[sb::kMusicVolume] == level; }));
    EXPECT_EQ(paramStore().workingSystem.byte(sb::kMusicVolume), level);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
}

} // namespace
} // namespace kesmo::test

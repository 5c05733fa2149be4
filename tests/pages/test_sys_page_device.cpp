/*
 * End-to-end tests of the System page, run in the real main window against a simulated device on a
 * pseudo-terminal. The fixture opens the window with the simulator's path as the only serial
 * candidate and waits until the device has been read. Each test then types into and clicks page
 * 9's controls by identifier. It checks the results in three places: the shared parameter store,
 * the top-bar controls and the simulator's state or received frames. The file helpers write bank
 * and single-mode files for import and read exported ones back for byte-by-byte comparison.
 */
#include "SysPageTestSupport.h"
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/FontStatic.h"
#include "controls/SLamp.h"
#include "devicelink/Catalogue.h"
#include "shell/Show_Dlg.h"
#include "shell/UndoController.h"
#include "tests/shell/ShellTestSupport.h"

#include <QComboBox>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

// The System page in the editor window against the simulator on a pseudo-terminal.
namespace kesmo {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace sys = layout::system;

// Control identifiers on the System page that several tests share; other identifiers are used
// inline where they appear once.
constexpr int kAuthorityEdit = 1023, kAuthorityOk = 1361, kModeCombo = 2604, kNameEdit = 2614;
constexpr int kRecall = 1066, kStore = 1067, kImport = 1384, kExportAll = 1388, kImportAll = 1389;
// Lives on the main window rather than the page, so it is reached through window->control, not
// click().
constexpr int kConnectButton = 3831;

// Returns an empty vector when the file cannot be opened, so a missing export fails the later size
// or content checks instead of this helper.
Bytes readFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return Bytes(all.begin(), all.end());
}

// A failed open is a fatal gtest failure, but ASSERT_TRUE only returns from writeFile; the calling
// test keeps running.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Copies an image's snapshot into a plain byte vector so EXPECT_EQ can compare it with simulator
// arrays.
template <class Image> Bytes bytesOf(const Image& image) {
    const auto all = image.snapshot();
    return Bytes(all.begin(), all.end());
}

// Slices [from, from + size) with no bounds check, so the caller keeps the range inside a; e.g.
// bytesOf(file, 66, 2712) is the mode image after the 66-byte system block.
template <class Array> Bytes bytesOf(const Array& a, std::size_t from, std::size_t size) {
    return Bytes(a.begin() + static_cast<std::ptrdiff_t>(from),
                 a.begin() + static_cast<std::ptrdiff_t>(from + size));
}

// Members are destroyed in reverse order of declaration, so window goes before device and
// candidates, which it was given by address.
class SysPageDeviceTest : public ::testing::Test {
protected:
    // setup holds a pointer to candidates, which is why the serial list is stored in a fixture
    // member that outlives the window.
    void open(std::vector<std::string> serial, int languageMode = 0) {
        candidates.serial = std::move(serial);
        KesmoSetup setup;
        setup.languageMode = languageMode;
        setup.candidates = &candidates;
        setup.clock = &test::noPauseClock();
        setup.screenSize = QSize(1920, 1080);
        window = std::make_unique<KesmoDlg>(setup);
        window->show();
    }
    // Opens the window on the simulator and waits until the device has been read.
    void openConnected() { openConnectedTo(device, 0); }
    // The wait has four conditions: the link is connected, the progress bar is hidden, the
    // simulator has seen at least one working-mode read, and label 3830 has left its offline text.
    void openConnectedTo(test::SimDevice& sim, int languageMode) {
        open({sim.path()}, languageMode);
        // The bar closes when the last request is written; the working mode has arrived once
        // the program label names it.
        ASSERT_TRUE(waitFor([&] {
            return linkState().connected != 0 &&
                   window->progress()->face() == Show_Dlg::Face::Hidden &&
                   sim.engine.count(sim::code::kReadMode) >= 1 &&
                   window->control<FontStatic>(3830)->text() != QStringLiteral("Off Line");
        }));
    }
    // Opens the window with nothing to connect to.
    void openOffline() {
        // With an empty candidate list the window ends up reporting through the answering dialogs,
        // and that message is the sign it has finished trying.
        open({});
        ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); }));
    }
    // Every wait in these tests goes through this one fixed limit.
    static bool waitFor(const std::function<bool()>& done) { return test::waitFor(done, 60000); }
    sim::DeviceState state() const { return device.engine.state(); }

    // Assumes the page at index 9 is the SysDlg; the static_cast does no check.
    SysDlg& page() { return *static_cast<SysDlg*>(window->page(9)); }
    ParamStore& store() { return paramStore(); }
    // Checking enablement first makes a click on a disabled control fail with its identifier,
    // instead of silently doing nothing.
    void click(int id) {
        ASSERT_TRUE(page().control(id)->isEnabled()) << id;
        test::clickControl(page(), id);
    }
    void type(int id, const char* text) {
        ASSERT_TRUE(page().control(id)->isEnabled()) << id;
        test::typeInto(page(), id, QString::fromUtf8(text));
    }
    void choose(int comboId, int index) { test::chooseItem(page(), comboId, index); }
    // The twelve meters are consecutive controls starting at 3900.
    SLamp* meter(int i) { return page().control<SLamp>(3900 + i); }
    bool allDark() {
        for (int i = 0; i < 12; ++i)
            for (int s = 0; s < kLampSegments; ++s)
                if (meter(i)->isLit(s))
                    return false;
        return true;
    }

    test::FreshModel model;
    test::AnsweringDialogs dialogs;
    test::ListCandidates candidates;
    test::SimDevice device;
    std::unique_ptr<KesmoDlg> window;
    const std::filesystem::path& dir = model.dir();
};

TEST_F(SysPageDeviceTest, MetersShowTheDeviceLevelsAndLimitsAndGoDarkAfterDisconnect) {
    sim::MeterBytes levels{}, limits{};
    for (std::size_t i = 0; i < 12; ++i) {
        // With level 110 + 6·i, meter 0 gets 110 and meter 10 gets 170.
        levels[i] = static_cast<std::uint8_t>(110 + 6 * i); // meter i lights segments 0..i
        limits[i] = i % 3 == 0 ? 100 : 200;
    }
    // Meter 11 is raised to 200 so that it lights its clip lamp and more than segments 0..11.
    levels[11] = 200;
    device.engine.setMeterLevels(levels);
    device.engine.setMeterLimits(limits);
    openConnected();
    ASSERT_TRUE(
        waitFor([&] { return meter(11)->isLit(kClipLamp) && meter(0)->isLit(kLimitLamp); }));
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // i never exceeds 11 here, so std::min leaves it unchanged.
        EXPECT_TRUE(meter(i)->isLit(std::min(i, 15)));
        EXPECT_EQ(meter(i)->isLit(i + 1), i == 11);
        // Only the meters whose limit is 100 are expected to light the limit lamp; meter 11 sits
        // at 200 against a limit of 200 and stays dark.
        EXPECT_EQ(meter(i)->isLit(kLimitLamp), i % 3 == 0);
    }
    QTest::mouseClick(window->control(kConnectButton), Qt::LeftButton);
    // Checked without waiting: disconnecting is expected to take effect within the click.
    ASSERT_EQ(linkState().connected, 0);
    EXPECT_TRUE(allDark());
    QTest::qWait(50); // a meter message still queued must leave them dark
    EXPECT_TRUE(allDark());
}

TEST_F(SysPageDeviceTest, LoweringTheEffectMaximumLowersAndUnmutesTheEffectVolume) {
    // Volume 50 with the top bit set; after the test the bit is expected cleared and button 4001
    // up.
    device.engine.modifyState(
        [](sim::DeviceState& s) { s.system[sys::kEffectVolume] = 0x80 | 50; });
    openConnected();
    auto* maximum = page().control<BitmapSlider>(2570);
    maximum->setFocus();
    QTest::keyClick(maximum, Qt::Key_PageUp); // 70 -> 50: the volume stays as it is
    QTest::keyClick(maximum, Qt::Key_PageUp); // 50 -> 30
    // Delivers posted events so the store and top bar are updated before the synchronous checks
    // below.
    QCoreApplication::sendPostedEvents();
    // The second step brings the maximum to 30, below the volume of 50, so the volume is pulled
    // down to 30.
    EXPECT_EQ(store().workingSystem.byte(sys::kEffectMaxVolume), 30);
    EXPECT_EQ(store().workingSystem.byte(sys::kEffectVolume), 30);
    EXPECT_EQ(window->control<BitmapSlider>(3822)->getPos(), 30);
    EXPECT_EQ(window->control<Edit_Static>(3812)->value(), 30);
    EXPECT_FALSE(window->control<BitButton>(4001)->down());
    ASSERT_TRUE(waitFor([&] {
        return state().system[sys::kEffectMaxVolume] == 30 &&
               state().system[sys::kEffectVolume] == 30;
    }));
}

// Saved for a look when KESMO_SHOT_DIR names a folder.
TEST_F(SysPageDeviceTest, MetersMoveWithTheDeviceInBothLanguages) {
    // Counts lit segments among the first kLampBarSegments, the measure used to tell whether meter
    // 0 moves.
    const auto litBars = [&](int i) {
        int n = 0;
        for (int segment = 0; segment < kLampBarSegments; ++segment)
            n += meter(i)->isLit(segment) ? 1 : 0;
        return n;
    };
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        // A fresh simulator for each language, so each pass starts from the same device state.
        test::SimDevice live;
        live.engine.modifyState([](sim::DeviceState& s) {
            const char name[] = "Live Stage";
            // sizeof name - 1 leaves out the terminating null, so only the ten name characters are
            // written.
            std::copy_n(name, sizeof name - 1, s.storedMode(1).begin());
            s.system[sys::kCurrentMode] = 1;
        });
        openConnectedTo(live, language); // 0 English, 1 Chinese
        ASSERT_TRUE(waitFor([&] { return litBars(0) > 0; }));
        const int first = litBars(0);
        // The simulator's levels are expected to vary over time; an unchanged count means the
        // meter is not following it.
        ASSERT_TRUE(waitFor([&] { return litBars(0) != first; })) << "the meter does not move";
        EXPECT_EQ(page().control<QComboBox>(kModeCombo)->currentText(), "1-Live Stage");
        const QImage shot = window->grab().toImage();
        if (const char* shots = std::getenv("KESMO_SHOT_DIR"))
            shot.save(QString("%1/system-connected-%2.png")
                          .arg(shots, language != 0 ? "chinese" : "english"));
        // The window is destroyed before live goes out of scope at the end of the iteration, and
        // linkState is cleared because it outlives the window.
        window.reset();
        linkState().reset(); // as a new process would start
    }
}

TEST_F(SysPageDeviceTest, RecallModeFiveBringsItsImageAndTheSystemBlock) {
    device.engine.modifyState([](sim::DeviceState& s) {
        // Byte 300 is a marker that the wait below uses to tell the recalled image has arrived.
        s.storedMode(5)[300] = 0x5A;
        const std::string name = "Recalled";
        std::copy(name.begin(), name.end(), s.storedMode(5).begin() + layout::image::kName);
        // Terminates the name so the label reads "Recalled" and nothing after it.
        s.storedMode(5)[layout::image::kName + name.size()] = 0;
        s.storedSystem(5)[sys::kVodGain] = 33;
        s.storedSystem(5)[sys::kMusicVolume] = 11;
    });
    openConnected();
    // Combo index 4 is mode 5, as the current-mode byte checked below confirms.
    choose(kModeCombo, 4);
    click(kRecall);
    ASSERT_TRUE(waitFor([&] {
        return store().working.byte(300) == 0x5A && store().workingSystem.byte(sys::kVodGain) == 33;
    }));
    const sim::DeviceState s = device.engine.state();
    EXPECT_EQ(bytesOf(store().working), Bytes(s.storedMode(5).begin(), s.storedMode(5).end()));
    // Compared against the device's live system block, which after recall carries mode 5's stored
    // values along with current mode 5.
    EXPECT_EQ(bytesOf(store().workingSystem), Bytes(s.system.begin(), s.system.end()));
    EXPECT_EQ(store().workingSystem.byte(sys::kCurrentMode), 5);
    EXPECT_EQ(page().control<QComboBox>(kModeCombo)->currentIndex(), 4);
    // The System page and the top bar show the recalled mode.
    EXPECT_EQ(page().control<BitmapSlider>(2573)->getPos(), 33);
    // Control 3820 on the top bar shows the music volume taken from the recalled system block.
    EXPECT_EQ(window->control<BitmapSlider>(3820)->getPos(), 11);
    EXPECT_EQ(window->control<FontStatic>(3830)->text(), QStringLiteral("5:Recalled"));
}

TEST_F(SysPageDeviceTest, AuthorityThenStoreModeDeliversPasswordAndName) {
    device.engine.setIdentity(1, 0);
    device.engine.modifyState([](sim::DeviceState& s) {
        std::copy_n("q1w2e3", 6, s.system.begin() + sys::kSystemPassword);
    });
    openConnected();
    // Store stays disabled until authority has been granted.
    EXPECT_FALSE(page().control(kStore)->isEnabled());
    type(kAuthorityEdit, "q1w2e3");
    click(kAuthorityOk);
    // Granting authority sends one system-password change frame, which is what this wait detects.
    ASSERT_TRUE(
        waitFor([&] { return device.engine.count(sim::code::kChangeSystemPassword) == 1; }));
    // Index 6 stores into mode 7.
    choose(kModeCombo, 6);
    type(kNameEdit, "Duet");
    click(kStore);
    ASSERT_TRUE(waitFor([&] { return device.engine.count(sim::code::kWriteName) == 1; }));

    const auto passwords = device.engine.frames(sim::code::kChangeSystemPassword);
    // Two frames are expected, one from granting authority and one from storing; in both, bytes
    // 5..17 carry the password twice.
    ASSERT_EQ(passwords.size(), 2u);
    for (const sim::ReceivedFrame& f : passwords)
        EXPECT_EQ(std::string(f.bytes.begin() + 5, f.bytes.begin() + 17), "q1w2e3q1w2e3");
    const sim::DeviceState s = device.engine.state();
    // The stored name is padded with spaces to 20 bytes.
    EXPECT_EQ(std::string(s.storedMode(7).begin(), s.storedMode(7).begin() + 20),
              "Duet                ");
    EXPECT_EQ(std::string(s.system.begin() + 19, s.system.begin() + 25), "q1w2e3");
    EXPECT_EQ(page().control<QComboBox>(kModeCombo)->itemText(6), "7-Duet");
}

TEST_F(SysPageDeviceTest, BothPasswordChangesReachTheDevice) {
    device.engine.modifyState([](sim::DeviceState& s) {
        std::copy_n("abc123", 6, s.system.begin() + sys::kSystemPassword);
        std::copy_n("1234", 4, s.system.begin() + sys::kPanelPassword);
    });
    openConnected();
    // The current system password, then the new one twice; control 1065 applies it.
    type(2612, "abc123");
    type(2613, "Zx9876");
    type(1024, "Zx9876");
    click(1065);
    // The same sequence for the panel password, applied with 1064.
    type(2610, "1234");
    type(2611, "4321");
    type(1369, "4321");
    click(1064);
    // The wait is only for the panel change, which is clicked second.
    ASSERT_TRUE(waitFor([&] { return device.engine.count(sim::code::kChangePanelPassword) == 1; }));
    const sim::DeviceState s = device.engine.state();
    EXPECT_EQ(std::string(s.system.begin() + 19, s.system.begin() + 25), "Zx9876");
    EXPECT_EQ(std::string(s.system.begin() + 15, s.system.begin() + 19), "4321");
    // These ten bytes cover the 4-character panel password and the 6-character system password,
    // which the test reads at 15..19 and 19..25.
    EXPECT_EQ(bytesOf(bytesOf(store().workingSystem), sys::kPanelPassword, 10),
              bytesOf(s.system, sys::kPanelPassword, 10));
}

TEST_F(SysPageDeviceTest, ExportAllWritesTheDeviceBank) {
    device.engine.modifyState([](sim::DeviceState& s) {
        for (std::size_t n = 1; n <= 21; ++n) {
            s.storedMode(n)[500] = static_cast<std::uint8_t>(n);
            s.storedSystem(n)[sys::kBgmGain] = static_cast<std::uint8_t>(n);
        }
    });
    openConnected();
    std::filesystem::remove(dir / "all.dat");
    // The chosen name has no extension; the export is expected to write it as all.dat.
    dialogs.chosen = QString::fromStdString((dir / "all").string());
    click(kExportAll);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(dir / "all.dat"); }));
    // 42 steps: one system block and one mode for each of the 21 stored modes.
    EXPECT_EQ(window->progress()->total(), 42);
    // The device read at connection took one of each.
    EXPECT_EQ(device.engine.count(sim::code::kReadSystemBlock), 1u + 21u);
    EXPECT_EQ(device.engine.count(sim::code::kReadMode), 1u + 21u);
    const Bytes file = readFile(dir / "all.dat");
    // Mode n starts at 66 + (n-1)·2712, so mode 2 is at 2778; system block n starts at 57019 +
    // (n-1)·66, so block 21 is at 58339 and ends at 58405, the file size.
    ASSERT_EQ(file.size(), 58405u);
    const sim::DeviceState s = device.engine.state();
    for (std::size_t n = 1; n <= 21; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(bytesOf(file, 66 + (n - 1) * 2712, 2712),
                  Bytes(s.storedMode(n).begin(), s.storedMode(n).end()));
        EXPECT_EQ(bytesOf(file, 57019 + (n - 1) * 66, 66),
                  Bytes(s.storedSystem(n).begin(), s.storedSystem(n).end()));
    }
}

TEST_F(SysPageDeviceTest, ImportOneModeSendsItAndTheDeviceHoldsIt) {
    openConnected();
    // A single-mode file is the 66-byte system block followed by the 2712-byte working image.
    Bytes file = bytesOf(store().workingSystem);
    const Bytes image = bytesOf(store().working);
    file.insert(file.end(), image.begin(), image.end());
    const std::uint8_t currentMode = state().system[sys::kCurrentMode];
    // Picks a current mode that differs from the device's, so the check below can show the device
    // keeps its own.
    file[sys::kCurrentMode] = currentMode == 9 ? 8 : 9;
    file[sys::kMusicVolume] = 44;
    // Flipping one image bit makes the import carry a real change.
    file[66 + 1000] ^= 0x01;
    writeFile(dir / "one.dia", file);
    dialogs.chosen = QString::fromStdString((dir / "one.dia").string());
    click(kImport);
    ASSERT_TRUE(waitFor([&] {
        return device.engine.count(sim::code::kWriteMode) == 1 &&
               device.engine.count(sim::code::kWriteSystemBlock) == 1;
    }));
    // The device holds the file, except the current mode it keeps and the image sum the
    // import recomputes.
    sim::DeviceState s = device.engine.state();
    EXPECT_EQ(s.system[sys::kCurrentMode], currentMode);
    // Copies the two bytes that legitimately differ from the file into the device state, so the
    // whole-block comparisons can cover everything else.
    s.system[sys::kCurrentMode] = file[sys::kCurrentMode];
    s.working[layout::image::kFileSum] = file[66 + layout::image::kFileSum];
    EXPECT_EQ(Bytes(s.system.begin(), s.system.end()), bytesOf(file, 0, 66));
    EXPECT_EQ(Bytes(s.working.begin(), s.working.end()), bytesOf(file, 66, 2712));
    EXPECT_EQ(bytesOf(store().working), bytesOf(device.engine.state().working, 0, 2712));
}

TEST_F(SysPageDeviceTest, OfflineRecallFromAnImportedBank) {
    // A zeroed bank of the export size; each mode gets the name "Bank n" at its start and the
    // marker 0x40 + n at byte 700.
    Bytes bank(58405, 0);
    for (std::size_t n = 1; n <= 21; ++n) {
        const std::size_t mode = 66 + (n - 1) * 2712;
        const std::string name = "Bank " + std::to_string(n);
        std::copy(name.begin(), name.end(), bank.begin() + static_cast<std::ptrdiff_t>(mode));
        bank[mode + 700] = static_cast<std::uint8_t>(0x40 + n);
    }
    writeFile(dir / "bank.dat", bank);
    openOffline();
    dialogs.chosen = QString::fromStdString((dir / "bank.dat").string());
    // Recall starts disabled offline and is expected to work once a bank has been imported.
    EXPECT_FALSE(page().control(kRecall)->isEnabled());
    click(kImportAll);
    // Checked without waiting: offline import is expected to finish within the click.
    ASSERT_EQ(linkState().bankValid, 1);
    ASSERT_TRUE(window->undoController().control().history().canUndo()) << "the import is a step";
    EXPECT_EQ(page().control<QComboBox>(kModeCombo)->itemText(17), "F2-Bank 18");
    choose(kModeCombo, 4);
    click(kRecall);
    // The recalled mode replaced the working copy at once: its history starts over.
    EXPECT_FALSE(window->undoController().control().history().canUndo());
    // Mode 5's marker is 0x40 + 5 = 0x45.
    EXPECT_EQ(store().working.byte(700), 0x45);
    EXPECT_EQ(bytesOf(store().working), bytesOf(bank, 66 + 4 * 2712, 2712));
    EXPECT_EQ(store().workingSystem.byte(sys::kCurrentMode), 5);
}

} // namespace
} // namespace kesmo

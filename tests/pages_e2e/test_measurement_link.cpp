/*
 * End-to-end tests that drive a graph page's measurement features through simulated keys and
 * clicks: loading a measured room curve and a target curve, fitting EQ bands, importing and
 * exporting filter files, and undoing those edits. Helpers write scratch files, pick context-menu
 * entries by their English or Chinese text, tick band boxes in the Fit EQ dialog and press Ctrl+Z
 * where the focus is. Curves are detected by collecting picture pixels near three fixed colours.
 * Band changes are checked by copying each band's raw bytes out of an image at the channel's
 * offsets. The fixture's dialogs object answers file and option prompts, so its chosen path must
 * be set before each menu entry that asks for a file. After an edit, a test waits until the
 * simulated device holds the same bytes.
 */
#include "filters/CFStatic.h"
#include "filters/Filter.h"
#include "filters/KTVEQ.h"
#include "model/RoomEqFile.h"
#include "pages/FitEqDialog.h"
#include "pages/MainDlg.h"
#include "pages/MeasurementOverlay.h"
#include "pages/MeasurementTexts.h"
#include "pages/Mic_Dlg.h"
#include "tests/filters/EqFitFixture.h"
#include "tests/model/RoomEqFixture.h"
#include "tests/pages_e2e/PageLinkTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace kesmo::test {
namespace {

using namespace layout;
namespace texts = measurement_texts;

// Curve colours that pixelsOf searches for; each must stay distinct enough that the per-channel
// tolerance of 23 never lets one curve's pixels count as another's.
const QColor kMeasured(80, 160, 255);
const QColor kPredicted(255, 200, 0);
const QColor kTarget(220, 110, 255);

// A file in a folder of this process's own: test programs run at once.
std::string scratchPath(const std::string& name) {
    // The folder name carries the process id, and create_directories does nothing when the folder
    // already exists, so every call in one run reuses the same folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kesmo-measurement-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The file name is prefixed as well, which is why the read error checked below names
    // "kesmo-measurement-bad.txt" rather than "bad.txt".
    return (folder / ("kesmo-measurement-" + name)).string();
}

std::string saved(const std::string& name, const std::string& content) {
    const std::string path = scratchPath(name);
    // Binary mode keeps the text exactly as given, with no newline translation. The temporary
    // stream is flushed and closed at the end of this statement, before the path is handed to the
    // page.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// The pixels of the graph's picture in (nearly) this colour.
std::set<std::pair<int, int>> pixelsOf(GraphView& graph, const QColor& colour) {
    std::set<std::pair<int, int>> out;
    const QImage& image = graph.picture();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel matches when each channel differs by less than 24. For example (100, 170,
            // 240) against kMeasured (80, 160, 255) differs by 20, 10 and 15, so it counts as
            // measured.
            if (std::abs(c.red() - colour.red()) < 24 &&
                std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24)
                out.insert({x, y});
        }
    return out;
}

// The raw bytes of one EQ band. The defaulted equality lets whole vectors of bands be compared in
// a single EXPECT_EQ.
struct BandRecord {
    std::array<std::uint8_t, eqband::kSize> bytes;
    friend bool operator==(const BandRecord&, const BandRecord&) = default;
};

// Copies bandCount records, each starting at bandOffset(b). There is no bounds check, so the image
// must reach at least kSize bytes past every band's offset.
std::vector<BandRecord> bandsIn(std::span<const std::uint8_t> image, const RoomEqChannel& c) {
    std::vector<BandRecord> out;
    for (int b = 0; b < c.bandCount; ++b) {
        BandRecord r{};
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(c.bandOffset(b)), eqband::kSize,
                    r.bytes.begin());
        out.push_back(r);
    }
    return out;
}

// The graph's menu opened with the Menu key, one entry clicked.
void chooseFromMenu(GraphView& graph, const UiText& entry) {
    graph.setFocus();
    QTest::keyClick(&graph, Qt::Key_Menu);
    // The test expects the popup to be open as soon as the key click returns; if it is not, the
    // helper fails fatally.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* chosen = nullptr;
    // Accepting either language's text lets the same helper work in both language modes. When
    // several actions match, the last one is kept.
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(entry.english) ||
            a->text() == QString::fromUtf8(entry.chinese))
            chosen = a;
    ASSERT_NE(chosen, nullptr) << entry.english;
    // A disabled entry fails the test instead of being clicked without effect.
    ASSERT_TRUE(chosen->isEnabled()) << entry.english;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    // Posted events are flushed so that work queued by the chosen action has run before the caller
    // checks anything.
    QCoreApplication::sendPostedEvents();
}

// The known room loaded on the graph as a measurement, and Fit EQ opened on it.
void openFitOnKnownRoom(GraphView& graph, AnsweringDialogs& dialogs, QWidget& window,
                        FitEqDialog*& dialog) {
    // The path must be set before the menu entry is chosen, because the load action takes its file
    // from the dialogs object. Fatal assertions here only leave this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    dialogs.chosen = QString::fromStdString(saved("room.txt", roomText(knownRoomBands())));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kLoadMeasurement));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kFitEq));
    dialog = window.findChild<FitEqDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
}

// A band's box in the Fit EQ dialog ticked or not, by a click.
void tickBand(FitEqDialog& dialog, int band, bool ticked) {
    // Boxes are named with the 1-based band number, so callers pass 1 to bandCount.
    auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("fitBand%1").arg(band));
    ASSERT_NE(box, nullptr);
    // The box is clicked only when its state differs, so asking twice for the same state is
    // harmless. The click lands 5 pixels in from the left, on the indicator.
    if (box->isChecked() != ticked)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_EQ(box->isChecked(), ticked);
}

// Ctrl+Z (or Ctrl+Shift+Z) where the focus is, as a technician presses it.
void undoKey(QWidget& window, bool redo = false) {
    // The key goes to the focused widget so the shortcut resolves as it would for a user. When
    // nothing has focus, it goes to the window instead.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Z,
                    redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
}

// Mic tests run on the Mic_Dlg page and output tests on MainDlg, each through the PageLinkTest
// fixture.
class MicMeasurementTest : public PageLinkTest<Mic_Dlg, 2> {};
class OutputMeasurementTest : public PageLinkTest<MainDlg, 4> {};

TEST_F(MicMeasurementTest, TheThreeCurvesAreDrawnAndThePredictionFollowsABandDrag) {
    open();
    GraphView& graph = *page->graph();
    // Before anything is loaded, no measured curve may be drawn.
    EXPECT_TRUE(pixelsOf(graph, kMeasured).empty());

    // A right click away from the markers opens the menu.
    const QPoint empty(graph.plotRect().left + 40, graph.plotRect().bottom - 30);
    // The pointer is moved first so the press arrives at a position the graph already knows.
    QTest::mouseMove(&graph, empty);
    QTest::mousePress(&graph, Qt::RightButton, {}, empty);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            entries << a->text();
    // In the default language, the non-separator entries must appear in exactly this order.
    EXPECT_EQ(entries, (QStringList{"Load measurement…", "Load target…", "Clear measurement",
                                    "Fit EQ…", "Import filters…", "Export filters…"}));
    menu->close();

    dialogs.chosen = QString::fromStdString(saved("room.txt", roomText(knownRoomBands())));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kLoadMeasurement));
    // The target is comma-separated frequency and level lines.
    dialogs.chosen = QString::fromStdString(saved("house.txt", "20,3\n200,0\n20000,-3\n"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kLoadTarget));
    // An empty message list means both files were read without error.
    EXPECT_TRUE(dialogs.messages.empty());
    const auto measured = pixelsOf(graph, kMeasured);
    const auto predicted = pixelsOf(graph, kPredicted);
    // The prediction is drawn over the measurement, which shows where the EQ changes it.
    EXPECT_GT(measured.size(), 20u);
    EXPECT_GT(predicted.size(), 100u);
    EXPECT_GT(pixelsOf(graph, kTarget).size(), 100u);

    // Band 1 of Mic 1 dragged up: the prediction moves, the measurement stays.
    const Point c = graph.bandSet()->filter(0)->markerRect().centre();
    // The pointer steps one pixel beside the marker and then onto it, so a move event reaches the
    // marker's centre before the press.
    QTest::mouseMove(&graph, QPoint(c.x + 1, c.y));
    QTest::mouseMove(&graph, QPoint(c.x, c.y));
    QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(c.x, c.y));
    // A 30-pixel drag upward raises the band's gain.
    QTest::mouseMove(&graph, QPoint(c.x, c.y - 30));
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, QPoint(c.x, c.y - 30));
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(working().byte(image::kMic1 + mic::kEq + eqband::kGain), 120);
    const auto measuredAfter = pixelsOf(graph, kMeasured);
    // std::includes needs sorted ranges, which std::set supplies. Every measured pixel from before
    // the drag must still be measured.
    EXPECT_TRUE(std::includes(measuredAfter.begin(), measuredAfter.end(), measured.begin(),
                              measured.end()));
    EXPECT_NE(pixelsOf(graph, kPredicted), predicted);

    // Loaded as measured with the EQ flat, the prediction adds the whole EQ now: it moves
    // where band 1 acts, the measurement is drawn where it was.
    dialogs.optionChecked = true;
    dialogs.chosen = QString::fromStdString(saved("room.txt", roomText(knownRoomBands())));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kLoadMeasurement));
    // Only the text after the last '|' of the final prompt is compared; it must be the option's
    // label.
    EXPECT_EQ(dialogs.asked.back().substr(dialogs.asked.back().rfind('|') + 1),
              "Measured with the EQ flat");
    const std::optional<EqFitRequest> flat = window->measurements()->fitRequest(&graph);
    ASSERT_TRUE(flat);
    const ResponseDb eqNow = graph.bandSet()->responseDb();
    // The expectation is rebuilt independently of the page: the room text is parsed, put on the
    // grid and levelled.
    const GridCurve room =
        levelled(curveOnGrid(readRoomCurveText(roomText(knownRoomBands())).curve));
    // From the grid's first to last index, the prediction must equal the levelled room plus the
    // current EQ response, to within 1e-9 dB.
    for (int i = room.first; i <= room.last; ++i)
        EXPECT_NEAR(flat->predicted.db[static_cast<std::size_t>(i)],
                    room.db[static_cast<std::size_t>(i)] + eqNow[static_cast<std::size_t>(i)],
                    1e-9);
    EXPECT_TRUE(window->measurements()->measuredFlat());
    EXPECT_NE(pixelsOf(graph, kPredicted), pixelsOf(graph, kMeasured));

    // Clearing the measurement removes all three curves, the target included.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kClearMeasurement));
    EXPECT_TRUE(pixelsOf(graph, kMeasured).empty());
    EXPECT_TRUE(pixelsOf(graph, kTarget).empty());
    EXPECT_TRUE(pixelsOf(graph, kPredicted).empty());
}

TEST_F(MicMeasurementTest, ABadFileShowsItsLineAndChangesNothing) {
    open();
    GraphView& graph = *page->graph();
    dialogs.chosen = QString::fromStdString(saved("bad.txt", "20 1\n40 2\n30 3\n"));
    // The picture is captured first so the test can prove a failed load leaves it untouched.
    const QImage before = graph.picture();
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kLoadMeasurement));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "Cannot read kesmo-measurement-bad.txt\n"
              "line 3: frequency 30 Hz does not rise above the line before (40 Hz)");
    EXPECT_EQ(graph.picture(), before);

    // The snapshot is copied into a vector so the later comparison has its own bytes from before
    // the import.
    const auto image = working().snapshot();
    const std::vector<std::uint8_t> imageBefore(image.begin(), image.end());
    dialogs.chosen = QString::fromStdString(saved(
        "bad-filters.txt", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON LP Fc 80 Hz\n"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kImportFilters));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_NE(dialogs.messages[1].find("line 2: unknown filter type LP"), std::string::npos)
        << dialogs.messages[1];
    const auto after = working().snapshot();
    // Whole-image comparison: not even the valid first filter may have been written.
    EXPECT_TRUE(std::equal(after.begin(), after.end(), imageBefore.begin()));
}

TEST_F(MicMeasurementTest, ImportFiltersOnMic2PutsTheFilesBandsIntoMic2) {
    open();
    click(1066);
    // The page must show Mic 2 before importing, since the bands go into the shown channel.
    ASSERT_EQ(page->shownChannel(), kEqMic2);
    const RoomEqChannel mic2 = *findRoomEqChannel("mic2");
    const std::string file = rewFile(kRewFilters);
    const RoomEqRead read = readRoomEqText(file);
    // The expected image is built without the UI: the planned writes for mic2 are applied over a
    // copy of the starting snapshot.
    const RoomEqPlanResult plan = planRoomEq(read.text, mic2);
    ASSERT_TRUE(plan.ok());
    const auto start = working().snapshot();
    std::vector<std::uint8_t> expected(start.begin(), start.end());
    for (const RoomEqWrite& w : roomEqWrites(plan.plan, mic2))
        expected[w.offset] = w.value;

    dialogs.chosen = QString::fromStdString(saved("filters.txt", file));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(*page->graph(), texts::kImportFilters));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(bandsIn(working().snapshot(), mic2), bandsIn(expected, mic2));
    // Mic 1's bands must be left exactly as they were.
    EXPECT_EQ(bandsIn(working().snapshot(), *findRoomEqChannel("mic1")),
              bandsIn(expected, *findRoomEqChannel("mic1")));
    // Before undo, the test waits for the device to hold Mic 2 so that each undo starts from a
    // settled device.
    ASSERT_TRUE(waitFor([&] { return deviceHolds(image::kMic2, mic::kSize); }));

    // The import is one step: one Ctrl+Z takes every band back, one Ctrl+Shift+Z brings them all.
    undoKey(*window);
    EXPECT_EQ(bandsIn(working().snapshot(), mic2), bandsIn(start, mic2));
    ASSERT_TRUE(waitFor([&] { return deviceHolds(image::kMic2, mic::kSize); }));
    undoKey(*window, true);
    EXPECT_EQ(bandsIn(working().snapshot(), mic2), bandsIn(expected, mic2));
    ASSERT_TRUE(waitFor([&] { return deviceHolds(image::kMic2, mic::kSize); }));

    // Exported again, the file holds the same filters.
    dialogs.chosen = QString::fromStdString(scratchPath("out.txt"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(*page->graph(), texts::kExportFilters));
    std::ifstream in(dialogs.chosen->toStdString());
    const std::string exported((std::istreambuf_iterator<char>(in)), {});
    // The export must equal writeRoomEqText over the current image under this title, so import
    // followed by export gives back the same filters.
    EXPECT_EQ(exported, writeRoomEqText(mic2, working().snapshot(), "Kesmo: mic2"));
}

TEST_F(OutputMeasurementTest, FitThenApplyOnMainLChangesOnlyAllowedBandsAndReachesTheDevice) {
    open();
    GraphView& graph = *page->graph();
    ASSERT_EQ(graph.channel(), kEqOutputFirst);
    // The scene select byte decides which scene's Main L channel the page edits.
    const int scene = working().byte(image::kSceneSelect);
    const RoomEqChannel mainL = *findRoomEqChannel("scene[" + std::to_string(scene) + "].mainL");
    const std::vector<BandRecord> before = bandsIn(working().snapshot(), mainL);

    FitEqDialog* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFitOnKnownRoom(graph, dialogs, *window, dialog));
    // Bands 1 to 3 are not the fit's to use.
    for (int b = 1; b <= 3; ++b)
        ASSERT_NO_FATAL_FAILURE(tickBand(*dialog, b, false));
    // Running the fit fills the dialog's result before the checks that follow.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitRun")), Qt::LeftButton);
    const EqFitResult fit = dialog->result();
    ASSERT_TRUE(fit.ok()) << fit.error.english;
    EXPECT_LT(fit.residualAfterDb, fit.residualBeforeDb);
    // The label shows both residuals with two decimals; for example, 3.456 is shown as "3.46".
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("fitResidual"))->text(),
              QStringLiteral("Residual (RMS): before %1 dB, after %2 dB")
                  .arg(fit.residualBeforeDb, 0, 'f', 2)
                  .arg(fit.residualAfterDb, 0, 'f', 2));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitApply")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();

    const std::vector<BandRecord> after = bandsIn(working().snapshot(), mainL);
    // Indexes 0 to 2 are bands 1 to 3, which were unticked and must keep their bytes.
    for (std::size_t b = 0; b < 3; ++b)
        EXPECT_EQ(after[b], before[b]) << b;
    EXPECT_NE(after, before);
    // The entries of fit.changed are 0-based indexes into fit.bands. A type of 0 skips the
    // frequency, gain and Q checks.
    for (const int b : fit.changed) {
        const EqBandCodes& codes = fit.bands[static_cast<std::size_t>(b)];
        const BandRecord& r = after[static_cast<std::size_t>(b)];
        EXPECT_EQ(r.bytes[eqband::kType], codes.type) << b;
        if (codes.type != 0) {
            // The frequency is little-endian across two bytes, and << binds tighter than |. For
            // example, bytes 0xE8 and 0x03 give 0x03E8, which is 1000.
            EXPECT_EQ(r.bytes[eqband::kFreq] | r.bytes[eqband::kFreq + 1] << 8, codes.freq) << b;
            EXPECT_EQ(r.bytes[eqband::kGain], codes.gain) << b;
            EXPECT_EQ(r.bytes[eqband::kQ], codes.q) << b;
        }
    }
    // Mirrors only Main L's bands of the device's working image against the local one, then checks
    // the whole image.
    ASSERT_TRUE(waitFor([&] {
        const sim::DeviceState d = device();
        return bandsIn(d.working, mainL) == bandsIn(working().snapshot(), mainL);
    }));
    EXPECT_TRUE(deviceHoldsWorkingImage());

    // Apply is one step: one Ctrl+Z puts every band back, on the processor too.
    ASSERT_EQ(window->findChild<FitEqDialog*>(), nullptr);
    undoKey(*window);
    EXPECT_EQ(bandsIn(working().snapshot(), mainL), before);
    // Undo must reach the processor as well, so the test waits for the device's bands to return to
    // their starting values.
    ASSERT_TRUE(waitFor([&] { return bandsIn(device().working, mainL) == before; }));
    undoKey(*window, true);
    EXPECT_EQ(bandsIn(working().snapshot(), mainL), after);
}

// Mic 2 while it follows Mic 1: the fit and Import filters refuse its bands by one rule, and
// every refusal and fit error reads in the window's language.
class FollowerMeasurementTest : public MicMeasurementTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(FollowerMeasurementTest, FitApplyAndImportRefuseAFollowerInTheWindowsLanguage) {
    // The parameter selects the window language: 0 is English and 1 is the other language.
    const int language = GetParam();
    open(language);
    click(1066);
    ASSERT_EQ(page->shownChannel(), kEqMic2);
    GraphView& graph = *page->graph();
    const RoomEqChannel mic2 = *findRoomEqChannel("mic2");
    FitEqDialog* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFitOnKnownRoom(graph, dialogs, *window, dialog));
    auto* residual = dialog->findChild<QLabel*>(QStringLiteral("fitResidual"));
    auto* fitButton = dialog->findChild<QPushButton*>(QStringLiteral("fitRun"));

    // No band to fit: the fit's error, in the window's language.
    for (int b = 1; b <= mic2.bandCount; ++b)
        ASSERT_NO_FATAL_FAILURE(tickBand(*dialog, b, false));
    QTest::mouseClick(fitButton, Qt::LeftButton);
    // With every band unticked, the fit refuses and the residual label shows the error instead of
    // numbers.
    EXPECT_EQ(residual->text().toStdString(),
              language == 0 ? "no band to fit" : "没有可供拟合的频段");
    // shotFile gives an empty name when screenshots are not wanted, and the grab is then skipped.
    if (const QString file = shotFile("fit-error", language); !file.isEmpty()) {
        EXPECT_TRUE(dialog->grab().save(file));
    }
    for (int b = 1; b <= mic2.bandCount; ++b)
        ASSERT_NO_FATAL_FAILURE(tickBand(*dialog, b, true));
    QTest::mouseClick(fitButton, Qt::LeftButton);
    ASSERT_TRUE(dialog->result().ok()) << dialog->result().error.english;
    // A fit that changes bands is needed; otherwise Apply would have nothing to write or refuse.
    ASSERT_FALSE(dialog->result().changed.empty());

    // SYNC goes on while the dialog is open: Apply is refused and the dialog stays.
    working().setByte(image::kMicLink, 1);
    const std::vector<BandRecord> before = bandsIn(working().snapshot(), mic2);
    // The expected refusal comes from followerRefusal in the chosen language, and the test also
    // checks it names the link.
    const std::string refusal = followerRefusal(mic2, working().snapshot())->pick(language);
    EXPECT_NE(refusal.find(language == 0 ? "Mic 2 (mic2) follows Mic 1 (mic1)" : "跟随话筒1"),
              std::string::npos)
        << refusal;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitApply")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    // Exactly one message appears: the refusal, and no other error.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], refusal);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(bandsIn(working().snapshot(), mic2), before);
    dialog->close();

    // Import filters refuses by the same rule before it asks for a file.
    dialogs.asked.clear();
    dialogs.chosen = QString::fromStdString(saved("filters.txt", rewFile(kRewFilters)));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kImportFilters));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1], refusal);
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(bandsIn(working().snapshot(), mic2), before);
}

// Each follower test runs once per language, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, FollowerMeasurementTest, ::testing::Values(0, 1));

// With KESMO_SHOT_DIR set: Main L fitted to a measurement and a house curve, the Fit EQ dialog
// over the window.
class MeasurementScreenshot : public OutputMeasurementTest,
                              public ::testing::WithParamInterface<int> {};

TEST_P(MeasurementScreenshot, AFittedChannel) {
    const int languageMode = GetParam();
    const QString file = shotFile("measurement", languageMode);
    // Without a screenshot folder, the test is skipped rather than run without output.
    if (file.isEmpty())
        GTEST_SKIP() << "KESMO_SHOT_DIR not set";
    open(languageMode);
    GraphView& graph = *page->graph();
    graph.setFocus();
    QTest::keyClick(&graph, Qt::Key_Menu);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    // Companion file names are derived by replacing ".png" in the main shot's name.
    EXPECT_TRUE(menu->grab().save(QString(file).replace(".png", "-menu.png")));
    menu->close();
    dialogs.chosen = QString::fromStdString(saved("room.txt", roomText(knownRoomBands())));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kLoadMeasurement));
    dialogs.chosen = QString::fromStdString(saved("house.txt", "20,4\n100,2\n1000,0\n20000,-3\n"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kLoadTarget));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(graph, texts::kFitEq));
    auto* dialog = window->findChild<FitEqDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The fit runs over the house-curve target before the dialog is captured, so the shot shows a
    // fitted result.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitRun")), Qt::LeftButton);
    EXPECT_TRUE(dialog->grab().save(QString(file).replace(".png", "-dialog.png")));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitApply")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    // The window is grabbed after Apply, when the fitted bands are drawn.
    EXPECT_TRUE(window->grab().save(file));
}

// One screenshot set is made per language mode, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, MeasurementScreenshot, ::testing::Values(0, 1));

} // namespace
} // namespace kesmo::test

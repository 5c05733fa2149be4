/*
 * Checks the connected window's undo history on the Music tab. Each kind of gesture should make
 * exactly one step: a graph drag, a slider drag, a run of wheel notches or arrow keys, a typed
 * value, a combo choice, a button, the top bar's volume and mute, an import, an A/B swap. Undo and
 * redo should carry the bytes back to the simulator. Further tests cover the Edit menu's wording,
 * the changes view and its revert, the A/B mark in the title, and a recall starting a new history.
 * key() sends shortcuts to the focused widget, or to the window when nothing has focus.
 */
#include "controls/BitmapSlider.h"
#include "controls/NumEdit.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "model/Presets.h"
#include "pages/EQDlg.h"
#include "pages/MusicDlg.h"
#include "shell/ChangesView.h"
#include "shell/GestureTracker.h"
#include "shell/UndoController.h"
#include "tests/pages/GraphDrag.h"
#include "tests/pages_e2e/PageLinkTest.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

using namespace layout;

// Frame code of whole-mode writes, counted by the A/B swap test.
constexpr std::uint8_t kWriteModeCode = 132;

// The fixture works on tab 0, the Music page.
class HistoryLinkTest : public PageLinkTest<MusicDlg, 0> {
protected:
    UndoController& undo() { return window->undoController(); }
    std::size_t steps() {
        // The tracker is settled before the history is read, so each count is taken after
        // settle().
        undo().tracker().settle();
        return undo().control().history().size();
    }
    std::vector<std::uint8_t> deviceBytes(std::size_t offset, std::size_t size) {
        const sim::DeviceState d = device();
        return {d.working.begin() + static_cast<std::ptrdiff_t>(offset),
                d.working.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QWidget* focus = QApplication::focusWidget();
        // Sending to the focused widget lets a shortcut meet the same focus handling as a user's
        // key.
        QTest::keyClick(focus != nullptr ? focus : window.get(), static_cast<Qt::Key>(k), mods);
        QCoreApplication::sendPostedEvents();
    }
    void dragGraphBand(int band, int dx, int dy) { dragGraphMarker(page->graph(), band, dx, dy); }
    // Control 1291 is the strip's gain slider.
    BitmapSlider* gainSlider(int strip) { return page->strip(strip)->control<BitmapSlider>(1291); }
    // One wheel step up over the middle of a control.
    void wheelUp(QWidget* control) {
        const QPointF at(control->width() / 2.0, control->height() / 2.0);
        // An angle delta of (0, 120) is one standard wheel notch, upward.
        QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &event);
        QCoreApplication::sendPostedEvents();
    }
    std::size_t stripRecord(int strip) { return page->strip(strip)->band()->band()->offset(); }
    // The bytes from strip 0's record to the end of strip 9's, taking in every strip record in
    // between.
    std::vector<std::uint8_t> bytesOfMusicLeftEq() {
        const std::size_t first = stripRecord(0);
        const auto image = working().snapshot();
        return {image.begin() + static_cast<std::ptrdiff_t>(first),
                image.begin() + static_cast<std::ptrdiff_t>(stripRecord(9) + eqband::kSize)};
    }
};

TEST_F(HistoryLinkTest, AGraphDragIsOneStepThatUndoAndRedoDeliverByteForByte) {
    open();
    // Filter 2 is the band the Edit menu calls band 3.
    const std::size_t record = page->graph()->bandSet()->filter(2)->band()->offset();
    const auto before = deviceBytes(record, eqband::kSize);
    dragGraphBand(2, 80, -40);
    ASSERT_TRUE(waitFor([&] { return deviceHolds(record, eqband::kSize); }));
    const auto dragged = deviceBytes(record, eqband::kSize);
    ASSERT_NE(dragged, before);
    // All the drag's mouse moves add up to a single step.
    EXPECT_EQ(steps(), 1u);

    key(Qt::Key_Z);
    ASSERT_TRUE(waitFor([&] { return deviceBytes(record, eqband::kSize) == before; }));
    // The band set follows the bytes: the marker is back where it was.
    EXPECT_EQ(page->graph()->bandSet()->filter(2)->band()->gain(), before[eqband::kGain]);
    // Ctrl+Shift+Z redoes. Then Ctrl+Z followed by Ctrl+Y shows that Ctrl+Y redoes too.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return deviceBytes(record, eqband::kSize) == dragged; }));
    key(Qt::Key_Z);
    key(Qt::Key_Y);
    ASSERT_TRUE(waitFor([&] { return deviceBytes(record, eqband::kSize) == dragged; }));
    EXPECT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
}

TEST_F(HistoryLinkTest, ASliderDragFiveWheelStepsATypedGainAndSyncAreOneStepEach) {
    open();
    BitmapSlider* slider = gainSlider(2);
    const int thumbHeight = skinBitmapSize(bitmap::kStripThumb).height();
    // Travel is the height less 3 margin pixels and the thumb. The thumb centre is the scaled
    // position plus the 1-pixel top margin plus half the thumb. For example, height 200 and a
    // 20-pixel thumb give a travel of 177; position 60 of 120 then gives 88 + 1 + 10 = 99.
    const int travel = slider->height() - 3 - thumbHeight;
    const int thumbY = travel * slider->getPos() / slider->maximum() + 1 + thumbHeight / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(26, thumbY));
    QTest::mouseMove(slider, QPoint(26, thumbY - 10));
    QTest::mouseMove(slider, QPoint(26, thumbY - 20));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(26, thumbY - 20));
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(working().byte(stripRecord(2) + eqband::kGain), 120);
    EXPECT_EQ(steps(), 1u);

    // Five wheel notches make one step, not five.
    for (int n = 0; n < 5; ++n)
        wheelUp(gainSlider(4));
    const std::uint8_t wheeled = working().byte(stripRecord(4) + eqband::kGain);
    EXPECT_NE(wheeled, 120);
    EXPECT_EQ(steps(), 2u);

    NumEdit* gain = page->strip(6)->control<NumEdit>(1022);
    QTest::mouseClick(gain, Qt::LeftButton);
    QTest::keyClick(gain, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(gain, QStringLiteral("3"));
    // Ctrl+Z in a box holding typed text is the box's own: no step is undone.
    QTest::keyClick(gain, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(working().byte(stripRecord(4) + eqband::kGain), wheeled);
    EXPECT_EQ(steps(), 2u);
    // Typing resumes after the box's own undo, and Return commits what the box holds.
    QTest::keyClicks(gain, QStringLiteral("3"));
    QTest::keyClick(gain, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(working().byte(stripRecord(6) + eqband::kGain), 135);
    EXPECT_EQ(steps(), 3u);

    // SYNC on copies Music Left over Music Right: one step, undone on the device as well.
    const std::size_t right = image::kMusicRight + music::kEq + 2 * eqband::kSize;
    // Music Right band 2 as the device holds it before SYNC copies over it.
    const auto rightBefore = deviceBytes(right, eqband::kSize);
    click(1064);
    ASSERT_EQ(working().byte(image::kMusicLink), 1);
    EXPECT_EQ(steps(), 4u);
    ASSERT_TRUE(waitFor([&] { return device().working[image::kMusicLink] == 1; }));
    key(Qt::Key_Z);
    EXPECT_EQ(working().byte(image::kMusicLink), 0);
    ASSERT_TRUE(waitFor([&] {
        return device().working[image::kMusicLink] == 0 &&
               deviceBytes(right, eqband::kSize) == rightBefore && deviceHoldsWorkingImage();
    }));
    // Undo moves back through the history without shortening it, so the SYNC step can still be
    // redone.
    EXPECT_EQ(undo().control().history().size(), 4u);
    EXPECT_TRUE(undo().control().history().canRedo());
}

class HistoryMenuTest : public HistoryLinkTest, public ::testing::WithParamInterface<int> {};

TEST_P(HistoryMenuTest, TheEditMenuNamesTheStepAndIsOffWithNothingToUndo) {
    const int languageMode = GetParam();
    open(languageMode);
    QMenu empty;
    // A fresh menu is given the undo entries. Its first action's submenu is Edit, whose entries 0
    // and 1 are both off while there is nothing to undo.
    undo().addEntries(empty);
    QMenu* edit = empty.actions().at(0)->menu();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->actions().at(0)->isEnabled());
    EXPECT_FALSE(edit->actions().at(1)->isEnabled());

    // A vertical-only drag changes just the gain, which the step's name then reports.
    dragGraphBand(2, 0, -40);
    QMenu menu;
    undo().addEntries(menu);
    edit = menu.actions().at(0)->menu();
    const bool chinese = window->languageFlag() != 0;
    EXPECT_EQ(menu.actions().at(0)->text(), chinese ? QString::fromUtf8("编辑") : "Edit");
    EXPECT_TRUE(edit->actions().at(0)->isEnabled());
    EXPECT_EQ(edit->actions().at(0)->text(), chinese
                                                 ? QString::fromUtf8("撤销 音乐左 频段3 增益")
                                                 : QStringLiteral("Undo Music Left band 3 gain"));
    // The shot is saved only when KESMO_SHOT_DIR is set.
    const QString file = shotFile("edit-menu", languageMode);
    if (!file.isEmpty()) {
        edit->adjustSize();
        EXPECT_TRUE(edit->grab().save(file));
    }
    // Triggering the undo entry moves the same step's name onto redo.
    edit->actions().at(0)->trigger();
    EXPECT_EQ(undo().redoText(), chinese ? QString::fromUtf8("重做 音乐左 频段3 增益")
                                         : QStringLiteral("Redo Music Left band 3 gain"));
}

INSTANTIATE_TEST_SUITE_P(Languages, HistoryMenuTest, ::testing::Values(0, 1));

TEST_F(HistoryLinkTest, AbSwapOfThreeBandsGoesAsChangesAndOfEveryChannelAsOneWholeModeWrite) {
    open();
    // B: three bands differ.
    key(Qt::Key_B);
    EXPECT_TRUE(window->windowTitle().endsWith(" [B]"));
    for (int band : {1, 5, 9})
        dragGraphBand(band, 0, -30);
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    // Counting whole-mode writes before the swap back shows it sends none when only three bands
    // differ.
    const std::size_t writesBefore = sim.engine.count(kWriteModeCode);
    key(Qt::Key_B);
    EXPECT_TRUE(window->windowTitle().endsWith(" [A]"));
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    EXPECT_EQ(sim.engine.count(kWriteModeCode), writesBefore);

    // Every channel differs: B is changed whole and written as Import writes it, then A/B goes
    // as one whole-mode write.
    key(Qt::Key_B);
    {
        std::lock_guard lock(modelLock());
        // XOR 1 flips each byte's lowest bit, so 120 becomes 121 and every channel from kEchoA up
        // to kSceneSelect differs. The working copy and its mirror are written under the model
        // lock.
        for (std::size_t i = image::kEchoA; i < image::kSceneSelect; ++i)
            working().setByte(i, static_cast<std::uint8_t>(working().byte(i) ^ 1));
        paramStore().mirror.assign(working());
    }
    window->pageHost().sendCommand(codeValue(CommandCode::WriteMode), 0);
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    const auto imageB = working().snapshot();
    const std::size_t writesB = sim.engine.count(kWriteModeCode);
    key(Qt::Key_B);
    ASSERT_TRUE(waitFor([&] {
        return sim.engine.count(kWriteModeCode) == writesB + 1 && deviceHoldsWorkingImage();
    }));
    // After the swap the device holds slot A, not the B image.
    ASSERT_NE(device().working, imageB);
    // The swap is one step: undo brings the other slot back, as one whole-mode write again.
    key(Qt::Key_Z);
    EXPECT_EQ(working().snapshot(), imageB);
    ASSERT_TRUE(waitFor([&] { return device().working == imageB; }));
    // Undoing the swap costs a second whole-mode write.
    EXPECT_EQ(sim.engine.count(kWriteModeCode), writesB + 2);
    EXPECT_TRUE(window->windowTitle().endsWith(" [B]"));
}

class ChangesViewLinkTest : public HistoryLinkTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChangesViewLinkTest, ListsWhatDiffersFromTheDeviceAsReadAndARevertSendsThatFieldBack) {
    open(GetParam());
    const std::size_t record = page->graph()->bandSet()->filter(2)->band()->offset();
    // The record as the device held it before any edit; the revert must bring back exactly these
    // bytes.
    const auto asRead = deviceBytes(record, eqband::kSize);
    dragGraphBand(2, 0, -40);
    wheelUp(gainSlider(5));
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));

    undo().showChanges();
    ChangesView& view = undo().changesView();
    view.update();
    std::vector<std::string> paths;
    for (const FieldChange& c : view.changes())
        paths.push_back(c.field->path);
    // Exactly the two edited gains are listed, in band order.
    EXPECT_EQ(paths, (std::vector<std::string>{"musicLeft.eq[2].gain", "musicLeft.eq[5].gain"}));
    ASSERT_EQ(view.list()->topLevelItemCount(), 1);
    EXPECT_EQ(view.list()->topLevelItem(0)->text(0), window->languageFlag() != 0
                                                         ? QString::fromUtf8("音乐左")
                                                         : QStringLiteral("Music Left"));
    const QString file = shotFile("changes", GetParam());
    if (!file.isEmpty()) {
        EXPECT_TRUE(view.grab().save(file));
    }

    // Enter on the first row reverts exactly that field: one frame, the record as read.
    const std::size_t framesBefore = sim.engine.count(3);
    // The first child row under Music Left is the band 2 gain.
    QTreeWidgetItem* row = view.list()->topLevelItem(0)->child(0);
    view.list()->setCurrentItem(row);
    view.list()->setFocus();
    QTest::keyClick(view.list(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return deviceBytes(record, eqband::kSize) == asRead; }));
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    // Frames of code 3 are counted to show that the revert sent a single frame.
    EXPECT_EQ(sim.engine.count(3), framesBefore + 1);
    ASSERT_EQ(view.changes().size(), 1u);
    // The other edit is still listed.
    EXPECT_EQ(view.changes()[0].field->path, "musicLeft.eq[5].gain");
    // The revert is one step of its own.
    EXPECT_EQ(steps(), 3u);
    // Against a file holding the working copy, and against an empty other slot: no changes.
    auto copy = std::make_unique<ParamStore>();
    // A second store, given the working copy under the lock and exported to a file, serves as a
    // reference that should match in every field.
    initialiseModel(*copy, model.dir());
    {
        std::lock_guard lock(modelLock());
        copy->working.assign(working());
        copy->workingSystem.assign(paramStore().workingSystem);
    }
    const std::string path = (model.dir() / "history-reference.dia").string();
    ASSERT_EQ(exportMode(*copy, path), PresetStatus::Done);
    dialogs.chosen = QString::fromStdString(path);
    view.chooseReference(ChangesView::Reference::File);
    EXPECT_TRUE(view.changes().empty());
    // With the other A/B slot empty, there is nothing to list.
    view.chooseReference(ChangesView::Reference::OtherSlot);
    EXPECT_TRUE(view.changes().empty());
    view.chooseReference(ChangesView::Reference::SinceRead);
    ASSERT_EQ(view.changes().size(), 1u);
    view.copyAsText();
    // Copied text is the group name, then each change on its own line indented by two spaces.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "musicLeft\n  " + view.changes()[0].line() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Languages, ChangesViewLinkTest, ::testing::Values(0, 1));

TEST_F(HistoryLinkTest, TopBarVolumeAndMuteAreStepsAndAStepFromAnotherTabIsUndoneThere) {
    open();
    const std::size_t record = page->graph()->bandSet()->filter(2)->band()->offset();
    const std::uint8_t gainAsRead = working().byte(record + eqband::kGain);
    dragGraphBand(2, 0, -40);
    ASSERT_NE(working().byte(record + eqband::kGain), gainAsRead);

    // The top bar: a volume drag and a mute click, one step each.
    const std::uint8_t volumeAsRead = paramStore().workingSystem.byte(system::kMusicVolume);
    auto& volume = *window->control<BitmapSlider>(3820);
    // Drags the volume slider to the pixel for level 30.
    dragSlider(volume, pixelOf(volume, 30));
    ASSERT_EQ(paramStore().workingSystem.byte(system::kMusicVolume), 30);
    QTest::mouseClick(window->control(4000), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    // Mute sets kMuteBit in the same byte that holds the volume.
    EXPECT_EQ(paramStore().workingSystem.byte(system::kMusicVolume) & system::kMuteBit,
              system::kMuteBit);
    // Three steps: the graph drag, the volume drag and the mute.
    EXPECT_EQ(steps(), 3u);
    key(Qt::Key_Z);
    key(Qt::Key_Z);
    EXPECT_EQ(paramStore().workingSystem.byte(system::kMusicVolume), volumeAsRead);
    // The slider shows the level bits of the restored byte, without the mute bit.
    EXPECT_EQ(volume.getPos(), volumeAsRead & system::kLevelMask);
    ASSERT_TRUE(waitFor([&] { return device().system[system::kMusicVolume] == volumeAsRead; }));

    // On the Mic tab, undo the Music graph drag: the Music page shows it when it comes back.
    auto* tabs = window->control<EnTabCtrl>(1028);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_TRUE(window->page(2)->isVisible());
    // Activating the window lets the Ctrl+Z reach the window after the tab change.
    window->activateWindow();
    key(Qt::Key_Z);
    EXPECT_EQ(working().byte(record + eqband::kGain), gainAsRead);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    // The Music page's band follows the model once the tab is shown again.
    EXPECT_EQ(page->graph()->bandSet()->filter(2)->band()->gain(), gainAsRead);
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
}

TEST_F(HistoryLinkTest, RecallingAModeStartsANewHistoryAndEmptiesTheOtherSlot) {
    open();
    dragGraphBand(2, 0, -40);
    key(Qt::Key_B);
    ASSERT_TRUE(window->windowTitle().endsWith(" [B]"));
    ASSERT_TRUE(undo().control().history().canUndo());
    // Recalls mode 2, which should drop both the history and the other A/B slot.
    window->pageHost().sendCommand(codeValue(CommandCode::RecallMode), 2);
    ASSERT_TRUE(waitFor([&] { return !undo().control().history().canUndo(); }));
    EXPECT_FALSE(undo().control().abSlots().otherFilled());
    EXPECT_FALSE(window->windowTitle().endsWith(" [B]"));
    EXPECT_FALSE(window->windowTitle().endsWith(" [A]"));
}

TEST_F(HistoryLinkTest, AnImportIsOneStepWhoseUndoDeliversTheWorkingCopyBefore) {
    open();
    const sim::DeviceState asRead = device();
    // A file whose mode differs in its name, a band and a scene not being edited.
    auto other = std::make_unique<ParamStore>();
    initialiseModel(*other, model.dir());
    {
        std::lock_guard lock(modelLock());
        other->working.assign(working());
        other->workingSystem.assign(paramStore().workingSystem);
    }
    // The file differs in the name's first byte, Music Left band 7's gain and the delay of output
    // channel 3's sub, none of them on the page being edited.
    other->working.setByte(image::kName, 'Z');
    musicLeft(other->working).eq(7).setGain(77);
    other->working.setWord(outputChannelOffset(3, kSub) + output::kDelay, 300);
    const std::string path = (model.dir() / "history-import.dia").string();
    ASSERT_EQ(exportMode(*other, path), PresetStatus::Done);
    dialogs.chosen = QString::fromStdString(path);
    // Import opens the path queued in dialogs.chosen.
    window->pageHost().importMode();
    ASSERT_EQ(working().byte(image::kName), 'Z');
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    EXPECT_EQ(steps(), 1u);

    key(Qt::Key_Z);
    EXPECT_EQ(working().byte(image::kName), asRead.working[image::kName]);
    // Undo delivers the whole image as it was read, not just the fields the file changed.
    ASSERT_TRUE(waitFor([&] { return device().working == asRead.working; }));
    EXPECT_TRUE(deviceHoldsWorkingImage());
    // The graph shows the restored band 7 gain.
    EXPECT_EQ(page->graph()->bandSet()->filter(7)->band()->gain(),
              asRead.working[image::kMusicLeft + music::kEq + 7 * eqband::kSize + eqband::kGain]);
}

TEST_F(HistoryLinkTest, AComboChoiceAndAButtonAreOneStepEachAndAClickThatChangesNothingIsNone) {
    open();
    const std::size_t record = stripRecord(1);
    auto* type = page->strip(1)->control<QComboBox>(1025);
    type->setFocus();
    // Down in the type combo picks the next type.
    QTest::keyClick(type, Qt::Key_Down);
    QCoreApplication::sendPostedEvents();
    const std::uint8_t chosen = working().byte(record + eqband::kType);
    // The choice differs from the device's value before it is sent.
    ASSERT_NE(chosen, device().working[record + eqband::kType]);
    EXPECT_EQ(steps(), 1u);
    // A click on the page's background changes nothing.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(steps(), 1u);
    // EQ Reset puts the channel's bands to their defaults: one step, which Ctrl+Z takes back.
    const std::vector<std::uint8_t> beforeReset = bytesOfMusicLeftEq();
    click(1067);
    EXPECT_EQ(steps(), 2u);
    EXPECT_NE(bytesOfMusicLeftEq(), beforeReset);
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    key(Qt::Key_Z);
    EXPECT_EQ(bytesOfMusicLeftEq(), beforeReset);
    // Undoing the reset leaves the earlier combo choice, which is a step of its own, in place.
    EXPECT_EQ(working().byte(record + eqband::kType), chosen);
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
}

// A band type chosen in the combo's open list with the mouse: the press opens the list and the
// release lands in it. The choice is one step, and Ctrl+Z takes back that one, not the step
// before it.
TEST_F(HistoryLinkTest, ABandTypeChosenInTheOpenListIsOneStepThatCtrlZUndoes) {
    open();
    // A wheel step before the combo choice, so the test can show that Ctrl+Z takes back only the
    // choice.
    wheelUp(gainSlider(1));
    const std::uint8_t wheeled = working().byte(stripRecord(1) + eqband::kGain);
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));

    const std::size_t record = stripRecord(2);
    const std::uint8_t typeBefore = working().byte(record + eqband::kType);
    auto* type = page->strip(2)->control<QComboBox>(1025);
    // LS must be in the list and must not already be chosen, or the click would change nothing.
    const int ls = type->findText(QStringLiteral("LS"));
    ASSERT_GE(ls, 0);
    ASSERT_NE(type->currentIndex(), ls);
    QTest::mousePress(type, Qt::LeftButton);
    QAbstractItemView* list = type->view();
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
    // The press opened the list; its release lands in the list, which ignores it.
    QWidget* items = list->viewport();
    QTest::mouseRelease(items, Qt::LeftButton, {},
                        items->mapFromGlobal(type->mapToGlobal(type->rect().center())));
    ASSERT_TRUE(list->isVisible());
    // The pointer moves to LS (through the popup's window: the move must travel far enough to
    // unblock the list's release) and clicks it.
    const QPoint item(items->width() / 2,
                      list->visualRect(type->model()->index(ls, 0)).center().y());
    QWidget* popup = list->window();
    // The move goes to the popup's window handle, with the item point mapped into the popup.
    QTest::mouseMove(popup->windowHandle(), items->mapTo(popup, item));
    QTest::mouseClick(items, Qt::LeftButton, {}, item);
    ASSERT_TRUE(waitFor([&] { return !list->isVisible(); }));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(type->currentIndex(), ls);
    ASSERT_NE(working().byte(record + eqband::kType), typeBefore);

    key(Qt::Key_Z);
    EXPECT_EQ(working().byte(record + eqband::kType), typeBefore);
    // The wheel step before the choice survives the undo.
    EXPECT_EQ(working().byte(stripRecord(1) + eqband::kGain), wheeled);
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    EXPECT_EQ(device().working[record + eqband::kType], typeBefore);
}

// Up and Down in a value box step its value: a run of presses is one step, as wheel steps are.
TEST_F(HistoryLinkTest, ArrowStepsInAValueBoxAreOneStep) {
    open();
    NumEdit* gain = page->strip(3)->control<NumEdit>(1022);
    const std::size_t record = stripRecord(3) + eqband::kGain;
    QTest::mouseClick(gain, Qt::LeftButton);
    // The click into the box comes before the count, so the steps counted are the arrow keys
    // alone.
    const std::size_t before = steps();
    const std::uint8_t was = working().byte(record);
    for (int n = 0; n < 5; ++n) {
        QTest::keyClick(gain, Qt::Key_Up);
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_NE(working().byte(record), was);
    EXPECT_EQ(steps(), before + 1);
    // Focus on the window makes Ctrl+Z an undo rather than the box's own, as in the typed-gain
    // test.
    window->setFocus();
    key(Qt::Key_Z);
    EXPECT_EQ(working().byte(record), was);
    EXPECT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
}

// The live slot's mark stays at the end of the title whatever sets the title again: the
// language, a stored mode, a lost link.
TEST_F(HistoryLinkTest, TheAbMarkStaysInTheTitle) {
    open();
    key(Qt::Key_B);
    ASSERT_TRUE(window->windowTitle().endsWith(" [B]"));
    const auto marked = [&] { return window->windowTitle().endsWith(" [B]"); };
    window->applyLanguage();
    EXPECT_TRUE(marked()) << window->windowTitle().toStdString();
    // The count of frames with code 134 reaching 1 shows that the store went out.
    window->pageHost().sendCommand(codeValue(CommandCode::WriteName), 2); // Store Mode into mode 2
    ASSERT_TRUE(waitFor([&] { return sim.engine.count(134) == 1; }));
    // The title is checked only once no reply is pending.
    ASSERT_TRUE(waitFor([&] { return linkState().replyPending == 0; }));
    EXPECT_TRUE(marked()) << window->windowTitle().toStdString();
    // A hang-up fault drops the link, and the title must keep its mark.
    sim.engine.addFault({sim::Fault::hangUp(), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitFor([&] { return linkState().connected == 0; }));
    EXPECT_TRUE(marked()) << window->windowTitle().toStdString();
}

} // namespace
} // namespace kesmo::test

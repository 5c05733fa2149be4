/*
 * Drives the system settings page, SysDlg, through a fixture that resets the shared link state,
 * writes the system and panel passwords into the working block and shows the page. Tests set the
 * connection, store authority, bank and mode flags in linkState() or the block, call refresh or
 * refreshTexts, then check which controls are enabled, what they show, and which commands, file
 * actions and block bytes result. The cases cover save authority, the two password-change chains,
 * the mode list and storing a name, combo and slider writes into the system block, easy mode,
 * meters, captions, tooltips and the hiding of typed passwords. linkState() is reset both before
 * and after each test, so no flag carries over between tests.
 */
#include "PageTestSupport.h"
#include "SysPageTestSupport.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/EnglishEdit.h"
#include "controls/SLamp.h"
#include "devicelink/Catalogue.h"
#include "devicelink/LinkState.h"
#include "pages/SysDlg.h"
#include "resources/Skin.h"
#include "tests/controls/ShotSupport.h"
#include "tests/pages/PageTestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kesmo {
namespace {

// Builds QStrings from the UTF-8 literals used for Chinese captions and accented names.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

namespace sys = layout::system;

constexpr int kAuthorityEdit = 1023, kAuthorityOk = 1361, kStatus = 1412;
constexpr int kModeCombo = 2604, kNameEdit = 2614;
constexpr int kRecall = 1066, kStore = 1067, kExport = 1069, kImport = 1384, kExportAll = 1388,
              kImportAll = 1389;

// Code and argument of one command the page sent to the host; the defaulted == lets whole
// sequences be compared with EXPECT_EQ.
struct Sent {
    int code, arg;
    bool operator==(const Sent&) const = default;
};

class SysPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        linkState().reset();
        // The passwords are written before the page is shown, so authority and old-password checks
        // compare against abc123 and 1234.
        setField(sys::kSystemPassword, "abc123");
        setField(sys::kPanelPassword, "1234");
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    void TearDown() override { linkState().reset(); }

    SystemBlock& block() { return host.store().workingSystem; }
    // Writes only text.size() bytes from offset; bytes past the text keep whatever they held.
    void setField(std::size_t offset, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            block().setByte(offset + i, static_cast<std::uint8_t>(text[i]));
    }
    // Fills every one of the kNameSize name bytes, padding with spaces, the form the store test
    // expects of names the page writes.
    static void setName(ModeImage& image, const std::string& name) {
        for (std::size_t i = 0; i < layout::image::kNameSize; ++i)
            image.setByte(i, static_cast<std::uint8_t>(i < name.size() ? name[i] : ' '));
    }
    static std::string nameOf(const ModeImage& image) {
        std::string s;
        for (std::size_t i = 0; i < layout::image::kNameSize; ++i)
            s.push_back(static_cast<char>(image.byte(i)));
        return s;
    }
    // Reads back, as characters, what the page left in the password staging area from offset on.
    static std::string staged(std::size_t offset, std::size_t size) {
        std::string s;
        for (std::size_t i = 0; i < size; ++i)
            s.push_back(static_cast<char>(linkState().passwordStaging.at(offset + i).load()));
        return s;
    }

    // Sets every flag the page reads and then refreshes, so the page picks them all up at once.
    void online(bool storeAllowed, int currentMode) {
        linkState().connected = 1;
        linkState().storeAllowed = storeAllowed ? 1 : 0;
        block().setByte(sys::kCurrentMode, static_cast<std::uint8_t>(currentMode));
        page.refresh();
    }

    QWidget* w(int id) { return page.control(id); }
    bool enabled(int id) { return page.control(id)->isEnabled(); }
    EnglishEdit* edit(int id) { return page.control<EnglishEdit>(id); }
    QComboBox* combo(int id) { return page.control<QComboBox>(id); }
    QString text(int id) { return controlText(page.control(id)); }

    void click(int id) { test::clickControl(page, id); }
    void type(int id, const QString& text) { test::typeInto(page, id, text); }
    void choose(int comboId, int index) { test::chooseItem(page, comboId, index); }
    // Keys go to the focused slider; sendPostedEvents then delivers any events the page posted in
    // response, before the test reads the block.
    void sliderKey(int id, Qt::Key key, int times = 1) {
        auto* slider = page.control<BitmapSlider>(id);
        slider->setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(slider, key);
        QCoreApplication::sendPostedEvents(&page);
    }
    // Keeps only the code and argument of each recorded command, in the order they were sent.
    std::vector<Sent> sent() {
        std::vector<Sent> out;
        for (const auto& c : host.commands)
            out.push_back({c.code, c.arg});
        return out;
    }

    // Declared before page, so the application exists when the page is constructed; members are
    // built in declaration order.
    QApplication& application = test::pageTestApp();
    test::FakePageHost host;
    SysDlg page{host, nullptr};
};

TEST_F(SysPageTest, AuthorityStateTable) {
    struct Case {
        const char* situation;
        int connected, storeAllowed, bankValid, currentMode;
        const char* status;
        bool nameAndStore, imports, recallAndExportAll, authorityEdit;
    };
    // Mode 17 is F1 in the list (modes 1 to 16, then F1 to F5), and with it name and store stay
    // closed even with authority.
    const Case cases[] = {
        {"connected, authority, mode 3", 1, 1, 0, 3, "Store Allow", true, true, true, false},
        {"connected, authority, mode 16", 1, 1, 0, 16, "Store Allow", true, true, true, false},
        {"connected, authority, mode F1", 1, 1, 0, 17, "Store Allow", false, true, true, false},
        {"connected, no authority", 1, 0, 1, 3, "No Store Allow", false, false, true, true},
        {"offline with a bank", 0, 1, 1, 3, "No Store Allow", false, true, true, false},
        {"offline without a bank", 0, 0, 0, 3, "No Store Allow", false, true, false, false},
    };
    // Each case sets every flag the page reads, so no case takes its state from the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        linkState().connected = c.connected;
        linkState().storeAllowed = c.storeAllowed;
        linkState().bankValid = static_cast<std::uint8_t>(c.bankValid);
        block().setByte(sys::kCurrentMode, static_cast<std::uint8_t>(c.currentMode));
        page.refresh();
        EXPECT_EQ(text(kStatus), c.status);
        EXPECT_EQ(enabled(kNameEdit), c.nameAndStore);
        EXPECT_EQ(enabled(kStore), c.nameAndStore);
        EXPECT_EQ(enabled(kImport), c.imports);
        EXPECT_EQ(enabled(kImportAll), c.imports);
        EXPECT_EQ(enabled(kRecall), c.recallAndExportAll);
        EXPECT_EQ(enabled(kExportAll), c.recallAndExportAll);
        EXPECT_EQ(enabled(kAuthorityEdit), c.authorityEdit);
        // OK stays disabled in every case, because the authority box is never filled here.
        EXPECT_FALSE(enabled(kAuthorityOk));
        EXPECT_TRUE(enabled(kModeCombo));
        EXPECT_TRUE(enabled(kExport));
    }
}

TEST_F(SysPageTest, AuthorityNeedsTheExactPasswordAndShowsStoreAllowAtOnce) {
    online(false, 3);
    // A case difference, a missing last or first character and one wrong digit each keep OK
    // closed; only the exact six characters open it.
    for (const char* wrong : {"ABC123", "abc12", "abc124", "bc123"}) {
        type(kAuthorityEdit, wrong);
        EXPECT_FALSE(enabled(kAuthorityOk)) << wrong;
    }
    type(kAuthorityEdit, "abc123");
    ASSERT_TRUE(enabled(kAuthorityOk));
    click(kAuthorityOk);
    // Authority is asked for by sending ChangeSystemPassword with the stored password staged as
    // the new one, so the device's password stays as it is.
    EXPECT_EQ(sent(), (std::vector<Sent>{{codeValue(CommandCode::ChangeSystemPassword), 0}}));
    EXPECT_EQ(staged(passwordstaging::kNewSystemPassword, 6), "abc123");
    // The page sets storeAllowed itself and updates the status at once, without waiting for the
    // device.
    EXPECT_EQ(linkState().storeAllowed.load(), 1);
    EXPECT_EQ(text(kStatus), "Store Allow");
    EXPECT_TRUE(enabled(kStore));
    EXPECT_TRUE(enabled(kNameEdit));
    EXPECT_FALSE(enabled(kAuthorityEdit));
    EXPECT_FALSE(enabled(kAuthorityOk));
}

TEST_F(SysPageTest, AuthorityCheckNeverChangesAPaddedPassword) {
    // Spaces on both sides make the stored six bytes differ from the four typed characters, so the
    // staged value shows which of the two was sent.
    setField(sys::kSystemPassword, " ab12 ");
    online(false, 3);
    type(kAuthorityEdit, "ab12");
    click(kAuthorityOk);
    // The frame carries the stored password as both old and new value.
    EXPECT_EQ(staged(passwordstaging::kNewSystemPassword, 6), " ab12 ");
}

struct ChainCase {
    const char* what;
    bool system;
    const char *oldText, *newText, *confirmText;
    bool newEnabled, confirmEnabled, modifyEnabled;
};

TEST_F(SysPageTest, PasswordChains) {
    // The system chain needs six characters and the panel chain four: a 5-character system
    // password or a 3-character panel password keeps confirm closed.
    const ChainCase cases[] = {
        {"system: wrong old password", true, "abc12", "", "", false, false, false},
        {"system: old password differs in case", true, "ABC123", "", "", false, false, false},
        {"system: 5-character new password", true, "abc123", "12345", "12345", true, false, false},
        {"system: confirm one character off", true, "abc123", "123456", "123457", true, true,
         false},
        {"system: exact match", true, "abc123", "123456", "123456", true, true, true},
        {"system: confirm differs in case", true, "abc123", "abcdef", "abcdeF", true, true, false},
        {"panel: 3-character new password", false, "1234", "987", "987", true, false, false},
        {"panel: confirm one character off", false, "1234", "9876", "9875", true, true, false},
        {"panel: exact match", false, "1234", "9876", "9876", true, true, true},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        online(false, 1);
        const int oldEdit = c.system ? 2612 : 2610, newEdit = c.system ? 2613 : 2611,
                  confirm = c.system ? 1024 : 1369, modify = c.system ? 1065 : 1064;
        EXPECT_TRUE(enabled(oldEdit));
        // The new box opens only once the old password matches, so it starts closed in every case.
        EXPECT_FALSE(enabled(newEdit));
        type(oldEdit, c.oldText);
        type(newEdit, c.newText);
        type(confirm, c.confirmText);
        EXPECT_EQ(enabled(newEdit), c.newEnabled);
        EXPECT_EQ(enabled(confirm), c.confirmEnabled);
        EXPECT_EQ(enabled(modify), c.modifyEnabled);
    }
}

TEST_F(SysPageTest, EditingAnEarlierStepWithdrawsModify) {
    online(false, 1);
    type(2612, "abc123");
    type(2613, "123456");
    type(1024, "123456");
    ASSERT_TRUE(enabled(1065));
    // Removing one character of the new password closes confirm and modify without clearing them;
    // typing it back reopens modify, since confirm still holds 123456.
    QTest::keyClick(edit(2613), Qt::Key_Backspace);
    EXPECT_FALSE(enabled(1024));
    EXPECT_FALSE(enabled(1065));
    QTest::keyClicks(edit(2613), "6");
    EXPECT_TRUE(enabled(1065));
    // Breaking the old password closes every later step of its chain.
    QTest::keyClick(edit(2612), Qt::Key_Backspace);
    EXPECT_FALSE(enabled(2613));
    EXPECT_FALSE(enabled(1024));
    EXPECT_FALSE(enabled(1065));
}

TEST_F(SysPageTest, ModifyStagesTheNewPasswordAndResetsTheOtherGroup) {
    online(false, 1);
    // The panel's old password is typed first so the test can see the system change clear it.
    type(2610, "1234");
    type(2612, "abc123");
    type(2613, "xy9876");
    type(1024, "xy9876");
    click(1065);
    EXPECT_EQ(sent(), (std::vector<Sent>{{codeValue(CommandCode::ChangeSystemPassword), 0}}));
    EXPECT_EQ(staged(passwordstaging::kNewSystemPassword, 6), "xy9876");
    EXPECT_EQ(edit(2613)->text(), "xy9876"); // its own group stays filled
    EXPECT_TRUE(edit(2610)->text().isEmpty());
    EXPECT_TRUE(enabled(2610));
    EXPECT_FALSE(enabled(2611));

    type(2610, "1234");
    type(2611, "4321");
    type(1369, "4321");
    click(1064);
    // back(), because the earlier system change is still recorded first.
    EXPECT_EQ(sent().back(), (Sent{codeValue(CommandCode::ChangePanelPassword), 0}));
    EXPECT_EQ(staged(passwordstaging::kNewPanelPassword, 4), "4321");
    // The panel change in turn clears the system group's old box and closes its later steps.
    EXPECT_TRUE(edit(2612)->text().isEmpty());
    EXPECT_TRUE(enabled(2612));
    EXPECT_FALSE(enabled(2613));
    EXPECT_FALSE(enabled(1065));
}

TEST_F(SysPageTest, OfflinePasswordEditsStayClosed) {
    // SetUp left the link reset and this test never calls online(), so the page is refreshed
    // offline.
    page.refresh();
    for (int id : {2612, 2613, 1024, 1065, 2610, 2611, 1369, 1064, kAuthorityEdit, kAuthorityOk})
        EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(SysPageTest, NoDeviceAndNoBankListsBareItems) {
    setName(host.store().storedMode(2), "Stored");
    setName(host.store().working, "  Working  ");
    page.refresh();
    QComboBox* modes = combo(kModeCombo);
    // 21 items, modes 1 to 16 then F1 to F5; with no device and no bank they are bare numbers,
    // even though stored mode 2 has a name.
    ASSERT_EQ(modes->count(), 21);
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ(modes->itemText(k - 1), QString("%1-").arg(k));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(modes->itemText(15 + k), QString("F%1-").arg(k));
    EXPECT_EQ(modes->currentIndex(), -1); // currentMode 0
    // The working name is shown without its spaces on either side.
    EXPECT_EQ(edit(kNameEdit)->text(), "Working");
    EXPECT_FALSE(enabled(kRecall));
    EXPECT_FALSE(enabled(kExportAll));
    EXPECT_TRUE(enabled(kImport));
    EXPECT_TRUE(enabled(kImportAll));
    // Recall is closed here, so the click sends nothing.
    click(kRecall);
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(SysPageTest, ConnectedListNamesTheStoredModes) {
    setName(host.store().storedMode(2), "  Rock ");
    setName(host.store().storedMode(19), "Disco");
    online(false, 0);
    // Mode 2 is item 1 and mode 19, F3, is item 18; each name is trimmed before it is joined to
    // its number.
    EXPECT_EQ(combo(kModeCombo)->itemText(1), "2-Rock");
    EXPECT_EQ(combo(kModeCombo)->itemText(18), "F3-Disco");
    EXPECT_EQ(block().byte(sys::kCurrentMode), 1); // an unknown mode becomes mode 1
    EXPECT_EQ(combo(kModeCombo)->currentIndex(), 0);
}

TEST_F(SysPageTest, ChoosingF3DisablesNameAndStoreEvenWithAuthority) {
    setName(host.store().storedMode(19), "Club");
    online(true, 2);
    ASSERT_TRUE(enabled(kStore));
    // Index 18 is mode 19, F3: name and store close even with authority, but the box still shows
    // the stored name.
    choose(kModeCombo, 18);
    EXPECT_EQ(page.selectedMode(), 19);
    EXPECT_FALSE(enabled(kNameEdit));
    EXPECT_FALSE(enabled(kStore));
    EXPECT_EQ(edit(kNameEdit)->text(), "Club");
    // Index 15 is mode 16, a numbered mode, so store opens again.
    choose(kModeCombo, 15);
    EXPECT_TRUE(enabled(kStore));
}

TEST_F(SysPageTest, StoreWritesThePaddedNameAndListsItTrimmed) {
    online(true, 2);
    // Index 3 is mode 4.
    choose(kModeCombo, 3);
    type(kNameEdit, utf8("Hallé"));
    click(kStore);
    // The é is stored as the single byte 0xE9 and the name is padded with spaces to the full name
    // size, here 5 + 15 = 20 bytes.
    const std::string padded = std::string("Hall\xE9") + std::string(15, ' ');
    EXPECT_EQ(nameOf(host.store().storedMode(4)), padded);
    EXPECT_EQ(nameOf(host.store().working), padded);
    // Store first sends ChangeSystemPassword with the stored password staged, then WriteName with
    // the mode number, and makes that mode the current one.
    EXPECT_EQ(sent(), (std::vector<Sent>{{codeValue(CommandCode::ChangeSystemPassword), 0},
                                         {codeValue(CommandCode::WriteName), 4}}));
    EXPECT_EQ(staged(passwordstaging::kNewSystemPassword, 6), "abc123");
    EXPECT_EQ(block().byte(sys::kCurrentMode), 4);
    EXPECT_EQ(combo(kModeCombo)->itemText(3), utf8("4-Hallé"));
    EXPECT_EQ(combo(kModeCombo)->currentIndex(), 3);
}

TEST_F(SysPageTest, StoreDoesNothingWithoutAuthority) {
    online(false, 2);
    // Two refusals follow: connected without authority, then authority while offline; neither
    // sends a command.
    click(kStore);
    linkState().connected = 0;
    linkState().storeAllowed = 1;
    page.refresh();
    click(kStore);
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(SysPageTest, ModeButtonsReachTheMainWindow) {
    online(true, 1);
    // Index 4 is mode 5, which RecallMode carries as its argument.
    choose(kModeCombo, 4);
    click(kRecall);
    click(kExportAll);
    click(kExport);
    click(kImport);
    // Import all is clicked after going offline, where the authority table shows imports still
    // open.
    linkState().connected = 0;
    page.refresh();
    click(kImportAll);
    // Six clicks give only these two commands; the file buttons are recorded by name in host.files
    // instead.
    EXPECT_EQ(sent(), (std::vector<Sent>{{codeValue(CommandCode::RecallMode), 5},
                                         {codeValue(CommandCode::ReadSystemBlock), 0}}));
    EXPECT_EQ(host.files,
              (std::vector<std::string>{"exportAll", "exportMode", "importMode", "importAll"}));
}

TEST_F(SysPageTest, CombosWriteTheirFieldsAndSensitivityKeepsTheKeyBits) {
    // The high bits 0xE0 belong to the key: choosing sensitivity 1 sets only the lowest bit,
    // giving 0xE1, and choosing 0 brings back 0xE0.
    block().setByte(sys::kSensitivityAndKey, 0xE0);
    page.refresh();
    struct Case {
        int combo, index;
        std::size_t offset;
        int expected;
    };
    const Case cases[] = {
        {2601, 1, sys::kSensitivityAndKey, 0xE1},
        {2601, 0, sys::kSensitivityAndKey, 0xE0},
        {2603, 6, sys::kInputSelect, 6},
        {2600, 1, sys::kRearMicPhantom, 1},
        {2602, 1, sys::kInfrared, 1},
    };
    for (const Case& c : cases) {
        choose(c.combo, c.index);
        EXPECT_EQ(block().byte(c.offset), c.expected) << c.combo;
    }
    // Index 6 of the input list is HDMI2, and the index itself is what is written to the block.
    EXPECT_EQ(combo(2603)->currentText(), "HDMI2");
}

TEST_F(SysPageTest, RefreshShowsTheSettingsOfTheBlock) {
    // 0x71 holds sensitivity 1 in the low nibble, shown as H, and key 7 in the high nibble, which
    // sets slider 2577.
    block().setByte(sys::kSensitivityAndKey, 0x71);
    block().setByte(sys::kVodGain, 0);
    block().setByte(sys::kBgmGain, 21);
    block().setByte(sys::kOptiGain, 40);
    block().setByte(sys::kMicMaxVolume, 60);
    block().setByte(sys::kInputSelect, 8);
    page.refresh();
    EXPECT_EQ(combo(2601)->currentText(), "H");
    EXPECT_EQ(combo(2603)->currentText(), "ARC");
    EXPECT_EQ(page.control<BitmapSlider>(2577)->getPos(), 7);
    EXPECT_EQ(text(2557), "0");
    // The key slider and control 2511 are hidden, yet the slider still takes its value.
    EXPECT_FALSE(w(2577)->isVisible());
    EXPECT_FALSE(w(2511)->isVisible());
    // Gains are half-dB codes with 0 dB at code 20: code 0 shows -10.0, code 21 shows 0.5 and code
    // 40 shows 10.0.
    EXPECT_EQ(text(2553), "-10.0");
    EXPECT_EQ(text(2554), "0.5");
    EXPECT_EQ(text(2556), "10.0");
    EXPECT_EQ(page.control<BitmapSlider>(2571)->getPos(), 60);
    EXPECT_EQ(text(2551), "60");
}

TEST_F(SysPageTest, MaximumsAndGainsWriteTheBlockAndMaximumsAskTheMainWindow) {
    page.refresh();
    sliderKey(2570, Qt::Key_PageUp, 2); // 70 -> 50 -> 30
    EXPECT_EQ(block().byte(sys::kEffectMaxVolume), 30);
    EXPECT_EQ(text(2550), "30");
    // Home takes the mic maximum to 0; Down lowers the music maximum by one code, to 83.
    sliderKey(2571, Qt::Key_Home);
    sliderKey(2572, Qt::Key_Down);
    EXPECT_EQ(block().byte(sys::kMicMaxVolume), 0);
    EXPECT_EQ(block().byte(sys::kMusicMaxVolume), 83);
    // The host is asked once for each change of a maximum: twice for the effect slider, then once
    // for mic and once for music.
    EXPECT_EQ(host.lowered, (std::vector<int>{2, 2, 1, 0}));

    // Three steps up from code 0 give code 3, shown as (3 - 20) / 2 = -8.5; End takes the VOD gain
    // to its top, 40.
    sliderKey(2576, Qt::Key_Up, 3);
    sliderKey(2573, Qt::Key_End);
    EXPECT_EQ(block().byte(sys::kOptiGain), 3);
    EXPECT_EQ(text(2556), "-8.5");
    EXPECT_EQ(block().byte(sys::kVodGain), 40);
    EXPECT_EQ(text(2553), "10.0");
    // Gain sliders write their byte but ask the host nothing, so the list stays at four entries.
    EXPECT_EQ(host.lowered.size(), 4u);
}

TEST_F(SysPageTest, EasyModeDisablesTheAdvancedSettingsOnly) {
    page.applyUiMode(0);
    for (int id : {2600, 2602, 2573, 2574, 2575, 2576, 2553, 2554, 2555, 2556})
        EXPECT_FALSE(enabled(id)) << id;
    for (int id : {2570, 2571, 2572, 2603, 2601, 2550})
        EXPECT_TRUE(enabled(id)) << id;
    const int before = block().byte(sys::kVodGain);
    // A key on the disabled VOD gain slider must leave its byte untouched.
    sliderKey(2573, Qt::Key_End);
    EXPECT_EQ(block().byte(sys::kVodGain), before);
    page.applyUiMode(1);
    for (int id : {2600, 2602, 2573, 2576, 2556})
        EXPECT_TRUE(enabled(id)) << id;
}

TEST_F(SysPageTest, MetersFollowLevelsAndLimitsOnlyWhileConnected) {
    auto& lamps = linkState().lamps;
    for (std::size_t i = 0; i < 12; ++i) {
        // Levels rise by 6 per meter from 110; even meters get a limit value of 100 and odd ones
        // 200, and meter 11's level is then raised to 200.
        lamps.levels[i] = static_cast<std::uint8_t>(110 + 6 * i);
        lamps.limits[i] = i % 2 == 0 ? 100 : 200;
    }
    lamps.levels[11] = 200;
    const auto meter = [&](int i) { return page.control<SLamp>(3900 + i); };

    // Offline, arriving lamps light nothing.
    page.lampsArrived(12);
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE(meter(i)->isLit(0)) << "offline meter " << i;

    online(false, 1);
    page.lampsArrived(12);
    page.lampsArrived(24);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Meter i lights segment i but not i + 1, except meter 11, whose level of 200 reaches
        // further and also lights the clip lamp.
        EXPECT_TRUE(meter(i)->isLit(std::min(i, 15)));
        EXPECT_EQ(meter(i)->isLit(i + 1), i == 11);
        // Only the even meters, whose limit value is 100, light the limit lamp.
        EXPECT_EQ(meter(i)->isLit(kLimitLamp), i % 2 == 0);
    }
    EXPECT_TRUE(meter(11)->isLit(kClipLamp));

    // After clearMeters, no segment of any meter may stay lit.
    page.clearMeters();
    for (int i = 0; i < 12; ++i)
        for (int s = 0; s < kLampSegments; ++s)
            EXPECT_FALSE(meter(i)->isLit(s));
}

TEST_F(SysPageTest, EveryCaptionFitsItsControlInBothLanguages) {
    const int captions[] = {1365, 1368, 1366, 1361, 2513, 2512, 2592, 2590, 2593,
                            2591, 1370, 1371, 1065, 1064, 1367, 2514, 2515, 1066,
                            1067, 1069, 1384, 1388, 1389, 1362, 2500, 2501, 2502,
                            2503, 2504, 2505, 2506, 2507, 2508, 2509, 2510, kStatus};
    for (int language : {0, 1}) {
        host.language = language;
        // The status caption depends on authority, so each language is measured both with and
        // without it.
        for (int allowed : {0, 1}) {
            linkState().storeAllowed = allowed;
            page.refreshTexts();
            for (int id : captions) {
                const QString caption = text(id);
                // An empty caption would pass the width check with nothing to measure, so it fails
                // on its own.
                EXPECT_FALSE(caption.isEmpty()) << id;
                EXPECT_LE(w(id)->fontMetrics().horizontalAdvance(caption),
                          w(id)->contentsRect().width())
                    << id << " cuts off " << caption.toStdString();
            }
        }
    }
}

// A greyed control says what it needs; once usable it says nothing.
TEST_F(SysPageTest, GreyedControlsExplainThemselvesInBothLanguages) {
    const std::string needs = "Needs save authority: enter the system password, six characters, "
                              "in Save authority management";
    // Connected without authority: store, name and both imports must all carry the same
    // explanation.
    online(false, 3);
    for (int id : {kStore, kNameEdit, kImport, kImportAll})
        EXPECT_EQ(w(id)->toolTip().toStdString(), needs) << id;
    test::saveToolTipShot(*w(kStore), "store-tooltip-english");
    EXPECT_EQ(w(kAuthorityOk)->toolTip().toStdString(),
              "Enter the full system password, six characters, first");
    host.language = 1;
    page.refreshTexts();
    EXPECT_EQ(w(kStore)->toolTip(), utf8("需要保存权限：请在“保存权限管理”中输入六位系统密码"));
    EXPECT_EQ(w(kAuthorityOk)->toolTip(), utf8("请先输入完整的六位系统密码"));
    test::saveToolTipShot(*w(kStore), "store-tooltip-chinese");
    // Once the exact password is typed, OK opens and its tooltip is cleared.
    type(kAuthorityEdit, "abc123");
    EXPECT_TRUE(enabled(kAuthorityOk));
    EXPECT_TRUE(w(kAuthorityOk)->toolTip().isEmpty());
    online(true, 3);
    for (int id : {kStore, kNameEdit, kImport, kImportAll})
        EXPECT_TRUE(w(id)->toolTip().isEmpty()) << id;
}

// Password boxes hide what is typed; each toggle shows its own boxes alone: the authority box
// under it, or the three of its group above it.
TEST_F(SysPageTest, PasswordBoxesHideWhatIsTypedUntilShown) {
    struct Case {
        int toggle;
        std::vector<int> edits;
    };
    const Case cases[] = {
        {1420, {kAuthorityEdit}}, {1421, {2612, 2613, 1024}}, {1422, {2610, 2611, 1369}}};
    const std::vector<int> all = {2612, 2613, 1024, 2610, 2611, 1369, kAuthorityEdit};
    for (int id : all)
        EXPECT_EQ(edit(id)->echoMode(), QLineEdit::Password) << id;
    // Exactly three check boxes, so no toggle on the page goes unchecked.
    EXPECT_EQ(page.findChildren<QCheckBox*>().size(), 3);
    for (const Case& c : cases) {
        auto* toggle = qobject_cast<QCheckBox*>(w(c.toggle));
        ASSERT_NE(toggle, nullptr) << c.toggle;
        EXPECT_EQ(toggle->text().toStdString(), "Show");
        EXPECT_LE(toggle->fontMetrics().horizontalAdvance(toggle->text()) + 20, toggle->width());
        // Clicked at x 4, halfway down the box, at its left-hand end.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2));
        for (int id : all) {
            // Each toggle must show its own boxes and leave every other box hidden.
            const bool shown = std::find(c.edits.begin(), c.edits.end(), id) != c.edits.end();
            EXPECT_EQ(edit(id)->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password)
                << "toggle " << c.toggle << ", box " << id;
        }
        // A second click hides them again, so the next case starts with every box hidden.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2));
        for (int id : all)
            EXPECT_EQ(edit(id)->echoMode(), QLineEdit::Password) << id;
    }
    host.language = 1;
    page.refreshTexts();
    for (const Case& c : cases)
        EXPECT_EQ(text(c.toggle), utf8("显示"));
}

TEST_F(SysPageTest, TextsFollowTheLanguageAndStatusFollowsTheAuthorityAlone) {
    host.language = 1;
    page.refreshTexts();
    EXPECT_EQ(text(1365), utf8("保存权限管理"));
    EXPECT_EQ(text(1066), utf8("调用设备模式"));
    EXPECT_EQ(text(2510), utf8("OPTI/HDMI1~3/ARC 输入增益"));
    // Status reads the authority flag, so setting storeAllowed and calling refreshTexts is enough
    // to change it.
    EXPECT_EQ(text(kStatus), utf8("无保存权限"));
    linkState().storeAllowed = 1;
    page.refreshTexts();
    EXPECT_EQ(text(kStatus), utf8("有保存权限"));
    host.language = 0;
    page.refreshTexts();
    EXPECT_EQ(text(kStatus), "Store Allow");
    // The English captions keep their trailing space, as the page sets them.
    EXPECT_EQ(text(1365), "Save authority management ");
    EXPECT_EQ(text(1368), "Password modification ");
    EXPECT_EQ(text(2506), "VOD/BGM Sen");
}

// Both languages with lit meters; saved for a look when KESMO_SHOT_DIR names a folder.
TEST_F(SysPageTest, PagePaintsTheMeterPictureAndLitMetersInBothLanguages) {
    setName(host.store().storedMode(3), "Karaoke Night");
    auto& lamps = linkState().lamps;
    for (std::size_t i = 0; i < 12; ++i) {
        lamps.levels[i] = static_cast<std::uint8_t>(140 + 5 * i);
        lamps.limits[i] = i == 4 ? 100 : 200;
    }
    online(true, 3);
    page.lampsArrived(12);
    page.lampsArrived(24);
    // The size is given in template units and converted to pixels, so the picture has the page's
    // laid-out size.
    page.resize(page.built().units().toPixels(QSize(715, 420)));
    QImage shots[2];
    for (int language : {0, 1}) {
        host.language = language;
        page.refreshTexts();
        shots[language] = page.grab().toImage();
        if (const char* dir = std::getenv("KESMO_SHOT_DIR"))
            shots[language].save(
                QString("%1/system-page-%2.png").arg(dir, language != 0 ? "chinese" : "english"));
    }
    const QRect meter = w(3900)->geometry();
    // Alpha is forced to opaque before comparing, so only the colour near the bottom of the first
    // meter counts.
    EXPECT_EQ(shots[0].pixel(meter.center().x(), meter.bottom() - 2) | 0xFF000000u, kLampBarColour);
    // The picture under the meters names them in the page's language.
    const QRect picture(QPoint(5, 6), skinBitmapSize(bitmap::kMetersChinese));
    // The same rectangle, sized by the Chinese meter bitmap, must differ between the English and
    // Chinese pictures.
    EXPECT_NE(shots[0].copy(picture), shots[1].copy(picture));
    // The mode area starts below the picture and holds its controls.
    const QRect modes = w(1367)->geometry();
    EXPECT_GT(modes.top(), picture.bottom());
    for (int id :
         {2514, 2604, 2515, kNameEdit, kRecall, kStore, kExport, kImport, kExportAll, kImportAll})
        EXPECT_TRUE(modes.contains(w(id)->geometry())) << id;
}

} // namespace
} // namespace kesmo

/*
 * Shows each page in a window, switches the host's language back and forth and checks that every
 * listed caption reads the expected English or Chinese text and fits inside its control. The
 * expected captions are tables of PageText written out by hand, one per page and one per output
 * group; a page's own table must name exactly those ids, while the kept tables hold captions that
 * read the same in both languages and are checked for text only. Further suites step every number
 * box through its whole range to check that its widest value fits, and check the tooltips of
 * band-type lists and sign toggles in both languages. With KESMO_SHOT_PREFIX set, each page is
 * also saved as a picture per language.
 */
#include "controls/Messaging.h"
#include "controls/NumEdit.h"
#include "pages/ChannelPairPage.h"
#include "pages/DEQ_Dlg.h"
#include "pages/EQDlg.h"
#include "pages/Echo_Dlg.h"
#include "pages/EffectPanel.h"
#include "pages/Effect_Dlg.h"
#include "pages/MainDlg.h"
#include "pages/Mic_Dlg.h"
#include "pages/MusicDlg.h"
#include "pages/PageDlg.h"
#include "pages/Rev_Dlg.h"
#include "tests/controls/ShotSupport.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/pages/PageTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kesmo {
namespace {

using Table = std::span<const PageText>;

// Created before any test and never destroyed: a static one would be destroyed at exit after
// Qt's own globals and crash once a window has been shown.
[[maybe_unused]] QApplication& application = test::app();

// What each caption must show, written out independently of the pages' own tables.
constexpr PageText kDynamicEq[] = {
    {2200, {"类型"_zh, "Type"_en}},
    {2201, {"类型"_zh, "Type"_en}},
    {2202, {"类型"_zh, "Type"_en}},
    {2210, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
    {2211, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
    {2212, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
    {2220, {"增益(dB)"_zh, "Gain(dB)"_en}},
    {2221, {"增益(dB)"_zh, "Gain(dB)"_en}},
    {2222, {"增益(dB)"_zh, "Gain(dB)"_en}},
    {2230, {"Q值"_zh, "Q"_en}},
    {2231, {"Q值"_zh, "Q"_en}},
    {2232, {"Q值"_zh, "Q"_en}},
    {2080, {"压限启动电平"_zh, "Limit Level"_en}},
    {2081, {"压限启动电平"_zh, "Limit Level"_en}},
    {2082, {"压限启动电平"_zh, "Limit Level"_en}},
    {2110, {"压限启动时间(Atk)"_zh, "Attack Time(Atk)"_en}},
    {2111, {"压限启动时间(Atk)"_zh, "Attack Time(Atk)"_en}},
    {2112, {"压限启动时间(Atk)"_zh, "Attack Time(Atk)"_en}},
    {2140, {"压限释放时间"_zh, "Release Time"_en}},
    {2141, {"压限释放时间"_zh, "Release Time"_en}},
    {2142, {"压限释放时间"_zh, "Release Time"_en}},
    {2170, {"压缩比例"_zh, "Ratio"_en}},
    {2171, {"压缩比例"_zh, "Ratio"_en}},
    {2172, {"压缩比例"_zh, "Ratio"_en}},
    {1064, {"同步"_zh, "SYNC"_en}},
    {1065, {"音乐左"_zh, "Music Left"_en}},
    {1066, {"音乐右"_zh, "Music Right"_en}},
    {1067, {"EQ 重置"_zh, "EQ Reset"_en}},
};
// Captions the page leaves alone, identical in both languages; they are checked for text but not
// against the page's own table or for width.
constexpr PageText kDynamicEqKept[] = {
    {2020, {"1"_zh, "1"_en}}, {2021, {"2"_zh, "2"_en}}, {2022, {"3"_zh, "3"_en}}};

constexpr PageText kMic[] = {
    {1394, {"类型"_zh, "Type"_en}},
    {1395, {"增益(dB)"_zh, "Gain(dB)"_en}},
    {1396, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
    {1397, {"Q值"_zh, "Q"_en}},
    {1064, {"同步"_zh, "SYNC"_en}},
    {1065, {"话筒1"_zh, "Mic 1"_en}},
    {1066, {"话筒2"_zh, "Mic 2"_en}},
    {1067, {"EQ 重置"_zh, "EQ Reset"_en}},
    {3041, {"高通"_zh, "HPF"_en}},
    {3043, {"低通"_zh, "LPF"_en}},
    {3044, {"话筒电平"_zh, "Mic Level"_en}},
    {3046, {"啸叫抑制"_zh, "Feedback"_en}},
    {3047, {"噪声门"_zh, "NoiseGate"_en}},
    {3048, {"启动电平"_zh, "Threshold"_en}},
    {3050, {"启动时间"_zh, "Attack Time"_en}},
    {3052, {"释放时间"_zh, "Release Time"_en}},
    {3063, {"低音激励"_zh, "Low Exciter"_en}},
    {3064, {"频率"_zh, "Freq"_en}},
    {3066, {"谐波量"_zh, "Harmonic"_en}},
    {3067, {"音品"_zh, "Timbre"_en}},
    {3054, {"压限器"_zh, "Limit"_en}},
    {3055, {"压限启动电平"_zh, "Limit Level"_en}},
    {3057, {"压限启动时间(Atk)"_zh, "Attack Time(Atk)"_en}},
    {3059, {"压限释放时间"_zh, "Release Time"_en}},
    {3061, {"压缩比例"_zh, "Ratio"_en}},
    {3068, {"高音激励"_zh, "High Exciter"_en}},
    {3069, {"频率"_zh, "Freq"_en}},
    {3071, {"谐波量"_zh, "Harmonic"_en}},
    {3072, {"音品"_zh, "Timbre"_en}},
};
constexpr PageText kMicKept[] = {{1068, {"EQ Bypass"_zh, "EQ Bypass"_en}}};

constexpr PageText kEffect[] = {
    {1064, {"回声A"_zh, "EchoA"_en}},
    {1065, {"回声B"_zh, "EchoB"_en}},
    {1066, {"混响"_zh, "Reverb"_en}},
};

// Captions of the output page that stay the same whichever group is shown; the group tests check
// them after every switch as well.
constexpr PageText kOutput[] = {
    {1406, {"类型"_zh, "Type"_en}},
    {1407, {"增益(dB)"_zh, "Gain(dB)"_en}},
    {1408, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
    {1409, {"Q值"_zh, "Q"_en}},
    {3700, {"同步"_zh, "SYNC"_en}},
    {3703, {"EQ重置"_zh, "EQ Reset"_en}},
    {3707, {"自动"_zh, "Auto"_en}},
    {3708, {"唱歌"_zh, "Sing"_en}},
    {3709, {"热舞"_zh, "Disco"_en}},
    {3710, {"解码"_zh, "Decode"_en}},
    {1252, {"音乐电平"_zh, "Music Level"_en}},
    {1255, {"话筒电平"_zh, "Mic Level"_en}},
    {1258, {"回声A电平"_zh, "EchoA Level"_en}},
    {1261, {"回声B电平"_zh, "EchoB Level"_en}},
    {1264, {"混响电平"_zh, "Reverb Level"_en}},
    {1268, {"压限启动电平"_zh, "Limit Level"_en}},
    {1271, {"压限启动时间"_zh, "Attack Time"_en}},
    {1274, {"压限释放时间"_zh, "Release Time"_en}},
    {1277, {"压缩比例"_zh, "Ratio"_en}},
    {1286, {"高通"_zh, "HPF"_en}},
    {1410, {"低通"_zh, "LPF"_en}},
};
constexpr PageText kOutputKept[] = {{3704, {"EQ Pass"_zh, "EQ Pass"_en}}};

// tab is the number given to MainDlg::showGroup and reported by group(); texts are the captions
// that change with the group.
struct GroupCase {
    int tab;
    const char* name;
    bool pair; // a left/right pair, not a single channel
    std::vector<PageText> texts;
};

// What a single channel does not show: link, channel buttons, R mute and the right delay.
constexpr int kPairControls[] = {3700, 3701, 3702, 3706, 1283, 1284, 1416, 3730};

// Centre and sub are single channels: they name the mute button 3705 alone and show no
// right-channel rows, whose controls kPairControls lists.
const GroupCase kGroups[] = {
    {4,
     "main",
     true,
     {{3701, {"主左"_zh, "Main L"_en}},
      {3702, {"主右"_zh, "Main R"_en}},
      {3705, {"左静音"_zh, "L Mute"_en}},
      {3706, {"右静音"_zh, "R Mute"_en}},
      {1267, {"主输出压限"_zh, "Main Limit"_en}},
      {1280, {"左声道延时"_zh, "Left Delay"_en}},
      {1283, {"右声道延时"_zh, "Right Delay"_en}}}},
    {5,
     "center",
     false,
     {{3705, {"静音"_zh, "Mute"_en}},
      {1267, {"中置压限"_zh, "Center Limit"_en}},
      {1280, {"中置延时"_zh, "Center Delay"_en}}}},
    {6,
     "sub",
     false,
     {{3705, {"静音"_zh, "Mute"_en}},
      {1267, {"超低压限"_zh, "SUB Limit"_en}},
      {1280, {"超低延时"_zh, "SUB Delay"_en}}}},
    {7,
     "rear",
     true,
     {{3701, {"后左"_zh, "Rear L"_en}},
      {3702, {"后右"_zh, "Rear R"_en}},
      {3705, {"左静音"_zh, "L Mute"_en}},
      {3706, {"右静音"_zh, "R Mute"_en}},
      {1267, {"后置输出压限"_zh, "Rear Limit"_en}},
      {1280, {"左声道延时"_zh, "Left Delay"_en}},
      {1283, {"右声道延时"_zh, "Right Delay"_en}}}},
    {8,
     "surround",
     true,
     {{3701, {"环绕左"_zh, "Surround L"_en}},
      {3702, {"环绕右"_zh, "Surround R"_en}},
      {3705, {"左静音"_zh, "L Mute"_en}},
      {3706, {"右静音"_zh, "R Mute"_en}},
      {1267, {"环绕输出压限"_zh, "Surround Limit"_en}},
      {1280, {"左声道延时"_zh, "Left Delay"_en}},
      {1283, {"右声道延时"_zh, "Right Delay"_en}}}},
};

// The find_if result is dereferenced as it is, so callers pass only tabs listed in kGroups, 4 to
// 8.
const GroupCase& groupOf(int tab) {
    return *std::find_if(std::begin(kGroups), std::end(kGroups),
                         [tab](const GroupCase& g) { return g.tab == tab; });
}

// Chinese, English, then Chinese again, so each caption is checked after a switch in each
// direction, not only from the page's starting language.
constexpr int kLanguages[] = {1, 0, 1};

std::string textFor(const PageText& t, int language) {
    return t.text.pick(language);
}

// ASSERT_NE returns from this helper alone on an absent control, so the calling test goes on with
// its next table.
void expectShows(const PageDlg& page, Table rows, int language) {
    for (const PageText& t : rows) {
        const QWidget* control = page.control(t.id);
        ASSERT_NE(control, nullptr) << "no control " << t.id;
        EXPECT_EQ(controlText(control).toStdString(), textFor(t, language))
            << "control " << t.id << ", language " << language;
    }
}

// A caption wider than its control is cut off on screen.
void expectFits(const PageDlg& page, Table rows, int language) {
    for (const PageText& t : rows) {
        const QWidget* control = page.control(t.id);
        ASSERT_NE(control, nullptr) << "no control " << t.id;
        const QString text = QString::fromStdString(textFor(t, language));
        // horizontalAdvance measures the caption in the control's own font and contentsRect leaves
        // out the control's margins, so the room compared is the room drawn into.
        EXPECT_LE(control->fontMetrics().horizontalAdvance(text), control->contentsRect().width())
            << "control " << t.id << " cuts off " << text.toStdString();
    }
}

// A page's own table names only controls of its template, each once, and exactly the expected
// ones: a row the template lacks would set nothing and go unseen.
void expectTableMatches(const PageDlg& page, Table own, Table expected) {
    // Ids are looked up in the template the page was built from, page.built().source(), not among
    // the page's widgets.
    for (const PageText& t : own)
        EXPECT_NE(page.built().source()->control(t.id), nullptr)
            << "template " << page.built().source()->id << " has no control " << t.id;
    // Both lists are sorted before comparing, so table order does not matter, but an id listed
    // twice in either table makes the lists differ.
    auto ids = [](Table rows) {
        std::vector<int> out;
        for (const PageText& t : rows)
            out.push_back(t.id);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(own), ids(expected));
}

void expectPairControls(const PageDlg& page, const GroupCase& g) {
    // A pair must show every control in kPairControls and a single channel must hide every one of
    // them.
    for (int id : kPairControls)
        EXPECT_EQ(page.control(id)->isHidden(), !g.pair) << g.name << ", control " << id;
}

// Setting the host's language changes nothing by itself; refreshTexts makes the page read it
// again, so the two always go together here.
void applyLanguage(test::FakePageHost& host, PageDlg& page, int language) {
    host.language = language;
    page.refreshTexts();
}

// With KESMO_SHOT_PREFIX set, the page is saved as <prefix><name>-english.png or -chinese.png.
void saveShot(PageDlg& page, const std::string& name, int language) {
    // Without the variable no file is written, so the test does not touch the filesystem.
    const char* prefix = std::getenv("KESMO_SHOT_PREFIX");
    if (prefix == nullptr)
        return;
    // Prefix and name are joined as they are: prefix out/ with name deq gives out/deq-chinese.png.
    const std::string file = prefix + name + (language != 0 ? "-chinese.png" : "-english.png");
    // grab renders the page as it is shown; a failed save fails the test rather than passing
    // unnoticed.
    EXPECT_TRUE(page.grab().save(QString::fromStdString(file))) << file;
}

// make builds the page under test and table reads that page's own caption table; both are
// captureless lambdas, so a case is a plain value for the parameterised suite.
struct PageCase {
    const char* name;
    std::unique_ptr<PageDlg> (*make)(PageHost&);
    Table (*table)(const PageDlg&);
    Table expected;
    Table kept;
};

// The static_cast holds because table is only ever called on a page that make built as the same
// Page type.
template <class Page> PageCase pageCase(const char* name, Table expected, Table kept = {}) {
    return {name,
            [](PageHost& host) -> std::unique_ptr<PageDlg> {
                return std::make_unique<Page>(host, nullptr);
            },
            [](const PageDlg& page) { return static_cast<const Page&>(page).texts(); }, expected,
            kept};
}

class PageTexts : public testing::TestWithParam<PageCase> {};

TEST_P(PageTexts, EveryCaptionFollowsTheLanguageBothWays) {
    const PageCase& c = GetParam();
    test::FakePageHost host;
    const std::unique_ptr<PageDlg> page = c.make(host);
    page->show();
    // The page is shown and exposed first, so every check runs on the page as it appears on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    expectTableMatches(*page, c.table(*page), c.expected);
    for (int language : kLanguages) {
        applyLanguage(host, *page, language);
        expectShows(*page, c.expected, language);
        expectShows(*page, c.kept, language);
        // Only the page's own captions are measured; kept captions are compared for text alone.
        expectFits(*page, c.expected, language);
    }
    // The language loop ends in Chinese, so the Chinese shot is taken first and the page is then
    // switched to English for the second.
    saveShot(*page, c.name, 1);
    applyLanguage(host, *page, 0);
    saveShot(*page, c.name, 0);
}

// The last argument names each instance after its case, giving
// Pages/PageTexts.EveryCaptionFollowsTheLanguageBothWays/deq and so on.
INSTANTIATE_TEST_SUITE_P(Pages, PageTexts,
                         testing::Values(pageCase<DEQ_Dlg>("deq", kDynamicEq, kDynamicEqKept),
                                         pageCase<Mic_Dlg>("mic", kMic, kMicKept),
                                         pageCase<Effect_Dlg>("effect", kEffect),
                                         pageCase<MainDlg>("output", kOutput, kOutputKept)),
                         [](const testing::TestParamInfo<PageCase>& param) {
                             return std::string(param.param.name);
                         });

class OutputGroupTexts : public testing::TestWithParam<GroupCase> {};

TEST_P(OutputGroupTexts, GroupCaptionsFollowTheLanguageBothWays) {
    const GroupCase& g = GetParam();
    test::FakePageHost host;
    MainDlg page(host, nullptr);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The group table is static and keyed by tab, so it is checked before the page is switched to
    // that group.
    expectTableMatches(page, MainDlg::groupTexts(g.tab), g.texts);
    page.showGroup(g.tab);
    // group() must report the tab that was asked for, or every later check would look at the wrong
    // group.
    ASSERT_EQ(page.group(), g.tab);
    expectPairControls(page, g);
    for (int language : kLanguages) {
        applyLanguage(host, page, language);
        expectShows(page, g.texts, language);
        // The captions shared by all groups must also survive the group switch and every language
        // change.
        expectShows(page, kOutput, language);
        expectFits(page, g.texts, language);
    }
    saveShot(page, std::string("output-") + g.name, 1);
    applyLanguage(host, page, 0);
    saveShot(page, std::string("output-") + g.name, 0);
}

INSTANTIATE_TEST_SUITE_P(Groups, OutputGroupTexts, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<GroupCase>& param) {
                             return std::string(param.param.name);
                         });

// The main window switches tabs with showGroup and a refresh, never re-applying texts: the
// captions must follow the group all the same, in the language in force, and a pair's controls
// come back after a single channel hid them.
TEST(OutputGroupSwitch, CaptionsAndPairControlsFollowEveryTabSwitch) {
    test::FakePageHost host;
    MainDlg page(host, nullptr);
    for (int language : kLanguages) {
        applyLanguage(host, page, language);
        // Single groups (5, 6) and paired groups (7, 4, 8) are mixed, so a pair is entered both
        // after a single channel that hid its controls and after another pair.
        for (int tab : {5, 7, 4, 6, 8, 4}) {
            page.showGroup(tab);
            expectShows(page, groupOf(tab).texts, language);
            expectPairControls(page, groupOf(tab));
        }
    }
}

TEST(OutputGroupSwitch, TabsOutsideTheOutputsKeepTheGroup) {
    test::FakePageHost host;
    MainDlg page(host, nullptr);
    page.showGroup(7);
    // None of 3, 9, -1 and 0 is an output tab, so each call must leave group 7, its English
    // captions and its pair controls as they were.
    for (int tab : {3, 9, -1, 0}) {
        page.showGroup(tab);
        EXPECT_EQ(page.group(), 7) << tab;
        expectShows(page, groupOf(7).texts, 0);
        expectPairControls(page, groupOf(7));
    }
}

} // namespace
} // namespace kesmo

namespace kesmo {
namespace {

// The width a line edit has for its text: inside the frame, the text margins and the two pixels
// each side that QLineEdit keeps, less the cursor.
int textRoom(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // The frame width is set on the option so that the style returns a contents rect that lies
    // inside the frame.
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // For a contents rect 60 px wide with no text margins, this leaves 60 - 4 - 1 = 55 px for the
    // text.
    return contents.width() - margins.left() - margins.right() - 4 - 1;
}

// Needs only a factory; unlike PageCase, there is no caption table to compare.
struct NumberPage {
    const char* name;
    std::unique_ptr<PageDlg> (*make)(PageHost&);
};

template <class Page> NumberPage numberPage(const char* name) {
    return {name, [](PageHost& host) -> std::unique_ptr<PageDlg> {
                return std::make_unique<Page>(host, nullptr);
            }};
}

class NumberBoxes : public testing::TestWithParam<NumberPage> {};

// Every number box shows each value of its range whole: a cut-off Q of 102.000 reads as 102.0.
TEST_P(NumberBoxes, EveryValueFitsItsBox) {
    test::FakePageHost host;
    const std::unique_ptr<PageDlg> page = GetParam().make(host);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // Boxes are found by type, so a new NumEdit is covered without being listed; a page with none
    // fails instead of passing with nothing checked.
    const auto boxes = page->findChildren<NumEdit*>();
    ASSERT_FALSE(boxes.isEmpty());
    for (NumEdit* box : boxes) {
        int widest = 0;
        QString widestText;
        // Every code from minimum to maximum is set, because the text with the most digits can lie
        // inside the range rather than at one of its ends.
        for (int code = box->minimum(); code <= box->maximum(); ++code) {
            box->setValue(code);
            // The widest text is kept so that a failure names the value that does not fit.
            if (const int w = box->fontMetrics().horizontalAdvance(box->text()); w > widest) {
                widest = w;
                widestText = box->text();
            }
        }
        EXPECT_LE(widest, textRoom(*box))
            << "box " << controlId(box) << " cuts off " << widestText.toStdString() << " ("
            << widest << " px in " << textRoom(*box) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, NumberBoxes,
                         testing::Values(numberPage<MusicDlg>("music"), numberPage<Mic_Dlg>("mic"),
                                         numberPage<DEQ_Dlg>("deq"),
                                         numberPage<Effect_Dlg>("effect"),
                                         numberPage<MainDlg>("output")),
                         [](const testing::TestParamInfo<NumberPage>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace kesmo

namespace kesmo {
namespace {

// The tooltips expected in one language; the test below indexes an array of these by language
// number.
struct TipTexts {
    std::string bandTypes; // the list's own tooltip
    std::string lowShelf;  // the LS item's
    std::string sign;
};

// The band type lists and the sign toggles beside the levels say what they do when hovered.
TEST(PageToolTips, BandTypesAndSignTogglesExplainThemselvesInBothLanguages) {
    // Index 0 is English and index 1 is Chinese, matching the language numbers in kLanguages.
    const TipTexts expected[] = {
        {"Band type\nBY: bypassed, the band does nothing\n"
         "P: peak, lifts or cuts around its frequency, as narrow as its Q\n"
         "LS: low shelf, lifts or cuts below its frequency\n"
         "HS: high shelf, lifts or cuts above its frequency",
         "LS: low shelf, lifts or cuts below its frequency",
         "Polarity: + mixes this level in as it is, − inverted; click to switch"},
        {"频段类型\nBY：旁通，该频段不起作用\nP：峰值，在频率附近提升或衰减，宽窄由Q值决定\n"
         "LS：低架，提升或衰减频率以下的声音\nHS：高架，提升或衰减频率以上的声音",
         "LS：低架，提升或衰减频率以下的声音", "极性：+ 按原相位混入，− 反相混入；单击切换"},
    };
    test::FakePageHost host;
    MusicDlg music(host, nullptr);
    Mic_Dlg mic(host, nullptr);
    DEQ_Dlg deq(host, nullptr);
    MainDlg output(host, nullptr);
    Effect_Dlg effect(host, nullptr);
    const std::vector<PageDlg*> pages = {&music, &mic, &deq, &output, &effect};
    std::vector<QComboBox*> lists;
    // Each strip of the music, mic and output pages has its band-type list at control 1025.
    for (int i = 0; i < ChannelPairPage::kStrips; ++i) {
        lists.push_back(music.strip(i)->control<QComboBox>(1025));
        lists.push_back(mic.strip(i)->control<QComboBox>(1025));
        lists.push_back(output.strip(i)->control<QComboBox>(1025));
    }
    const std::vector<EffectPanel*> panels = {effect.echoPanel(), effect.reverbPanel()};
    // The echo and reverb panels of the effect page have strips of their own, with the list at the
    // same id.
    for (EffectPanel* panel : panels)
        for (int i = 0; i < EffectPanel::kStrips; ++i)
            lists.push_back(panel->strip(i)->control<QComboBox>(1025));
    // The dynamic EQ page has one list per band, at consecutive ids from 2040.
    for (int k = 0; k < DEQ_Dlg::kBands; ++k)
        lists.push_back(deq.control<QComboBox>(2040 + k));
    std::vector<QWidget*> signs;
    // Sign toggles sit on the output page and in both effect panels; each id is looked up in the
    // widget that holds it.
    for (int id : {3750, 3751, 3752, 3753, 3754})
        signs.push_back(output.control(id));
    for (int id : {1064, 1065})
        signs.push_back(effect.echoPanel()->control(id));
    for (int id : {3531, 3534})
        signs.push_back(effect.reverbPanel()->control(id));

    for (int language : kLanguages) {
        host.language = language;
        // All pages share one host, so one language change is refreshed on each page.
        for (PageDlg* page : pages)
            page->refreshTexts();
        const TipTexts& e = expected[language];
        for (QComboBox* list : lists) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->toolTip().toStdString(), e.bandTypes);
            // Item 2 is the LS entry, whose own tooltip is read through Qt::ToolTipRole.
            EXPECT_EQ(list->itemData(2, Qt::ToolTipRole).toString().toStdString(), e.lowShelf);
        }
        for (QWidget* sign : signs) {
            ASSERT_NE(sign, nullptr);
            EXPECT_EQ(sign->toolTip().toStdString(), e.sign) << controlId(sign);
        }
        const char* suffix = language != 0 ? "-chinese" : "-english";
        // Pictures are saved from the first list and the first sign only, once per language pass.
        test::saveToolTipShot(*lists.front(), (std::string("band-type-tooltip") + suffix).c_str());
        test::saveToolTipShot(*signs.front(), (std::string("sign-tooltip") + suffix).c_str());
    }
}

} // namespace
} // namespace kesmo

/*
 * Runs the System tab. A FieldBinder ties the device-setting sliders and combos to the working
 * system block, and twelve meter lamps follow the levels and limits kept in LinkState. The tab
 * also handles save authority, the system and panel password groups, and the list of stored modes.
 * refresh() rebuilds the mode list, the authority state, the bound controls and both password
 * groups from the store, and every enabled state follows connected, storeAllowed and bankValid.
 * Button handlers act through PageHost::sendCommand; password bytes are first staged in
 * linkState().passwordStaging under modelLock.
 */
#include "pages/SysDlg.h"

#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/EnglishEdit.h"
#include "controls/SLamp.h"
#include "devicelink/Catalogue.h"
#include "devicelink/LinkState.h"
#include "model/ModeImage.h"
#include "pages/PageHost.h"
#include "resources/Skin.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QSignalBlocker>
#include <mutex>

namespace kesmo {

namespace {

namespace sys = layout::system;

constexpr int kAuthorityEdit = 1023, kAuthorityOk = 1361, kStatusText = 1412;
constexpr int kModeCombo = 2604, kNameEdit = 2614;
constexpr int kRecall = 1066, kStore = 1067, kExport = 1069, kImport = 1384, kExportAll = 1388,
              kImportAll = 1389;
constexpr int kFirstMeter = 3900;
constexpr int kPhantomCombo = 2600, kInfraredCombo = 2602;
constexpr int kHiddenKeyCaption = 2511, kHiddenKeySlider = 2577, kHiddenKeyLabel = 2557;
constexpr int kSystemPasswordLength = 6, kPanelPasswordLength = 4;
// Up to 16, modePrefix shows the plain number, and only these modes may be stored or named.
constexpr int kLastNamedMode = 16; // modes 17..21 (F1..F5) are recalled only
constexpr int kModeCount = layout::kStoredModes;

// The two captions take turns on the single status control, kStatusText, depending on
// storeAllowed.
constexpr PageText kStoreAllowText{kStatusText, {"有保存权限"_zh, "Store Allow"_en}};
constexpr PageText kNoStoreAllowText{kStatusText, {"无保存权限"_zh, "No Store Allow"_en}};

// Why a greyed control is greyed; shown as its tooltip while it is.
constexpr UiText kNeedsAuthority{
    "需要保存权限：请在“保存权限管理”中输入六位系统密码"_zh,
    "Needs save authority: enter the system password, six characters, in Save authority "
    "management"_en};
// explainGreyed shows each text as the tooltip while its control is disabled and clears it once
// the control is enabled again.
constexpr PageText kGreyedTips[] = {
    {kStore, kNeedsAuthority},
    {kNameEdit, kNeedsAuthority},
    {kImport, kNeedsAuthority},
    {kImportAll, kNeedsAuthority},
    {kAuthorityOk,
     {"请先输入完整的六位系统密码"_zh, "Enter the full system password, six characters, first"_en}},
};

// Password boxes hide what is typed; each "show" toggle shows the boxes of its group.
struct ShowToggle {
    int toggle;
    std::array<int, 3> edits; // 0: none
};
// The first toggle covers only the authority edit. The other two cover the old, new and confirm
// edits of m_system and m_panel, in the order the constructor gives them.
constexpr ShowToggle kShowToggles[] = {
    {1420, {kAuthorityEdit, 0, 0}}, {1421, {2612, 2613, 1024}}, {1422, {2610, 2611, 1369}}};

constexpr PageText kTexts[] = {
    {1365, {"保存权限管理"_zh, "Save authority management "_en}},
    {1368, {"密码修改"_zh, "Password modification "_en}},
    {1366, {"系统密码验证"_zh, "System password verification"_en}},
    {1361, {"确定"_zh, "OK"_en}},
    {2513, {"系统密码修改"_zh, "System password modify"_en}},
    {2512, {"面板密码锁修改"_zh, "Panel password modify"_en}},
    {2592, {"旧密码"_zh, "Old password"_en}},
    {2590, {"旧密码"_zh, "Old password"_en}},
    {2593, {"新密码"_zh, "New password"_en}},
    {2591, {"新密码"_zh, "New password"_en}},
    {1370, {"确认密码"_zh, "Confirm password"_en}},
    {1371, {"确认密码"_zh, "Confirm password"_en}},
    {1065, {"修改"_zh, "Modify"_en}},
    {1064, {"修改"_zh, "Modify"_en}},
    {1420, {"显示"_zh, "Show"_en}},
    {1421, {"显示"_zh, "Show"_en}},
    {1422, {"显示"_zh, "Show"_en}},
    {1367, {"模式"_zh, "Mode"_en}},
    {2514, {"模式"_zh, "Mode"_en}},
    {2515, {"名称"_zh, "Name"_en}},
    {1066, {"调用设备模式"_zh, "Recall Mode"_en}},
    {1067, {"保存设备模式"_zh, "Store Mode"_en}},
    {1069, {"导出"_zh, "Export"_en}},
    {1384, {"导入"_zh, "Import"_en}},
    {1388, {"导出所有"_zh, "Export all"_en}},
    {1389, {"导入所有"_zh, "Import all"_en}},
    {1362, {"设置"_zh, "Setting"_en}},
    {2500, {"效果最大音量"_zh, "Effect max volume"_en}},
    {2501, {"话筒最大音量"_zh, "Mic max volume"_en}},
    {2502, {"音乐最大音量"_zh, "Music max volume"_en}},
    {2503, {"后话筒幻像电源"_zh, "RearMic Phantom"_en}},
    {2504, {"红外遥控"_zh, "IR Control"_en}},
    {2505, {"输入选择"_zh, "Music Input"_en}},
    {2506, {"模拟输入灵敏度"_zh, "VOD/BGM Sen"_en}},
    {2507, {"VOD 输入增益"_zh, "VOD input gain"_en}},
    {2508, {"BGM 输入增益"_zh, "BGM input gain"_en}},
    {2509, {"COAX 输入增益"_zh, "COAX input gain"_en}},
    {2510, {"OPTI/HDMI1~3/ARC 输入增益"_zh, "OPTI/HDMI1~3/ARC input gain"_en}},
};

// Every row edits the working system block.
constexpr int kSystemBlock = 0;
// The combo row takes kSensitivityBits and the hidden key slider takes kKeyBits, and both point at
// the same byte, sys::kSensitivityAndKey.
constexpr FieldBits kSensitivityBits{0x0F, 0};
constexpr FieldBits kKeyBits{0xF0, 4};

// clang-format off
constexpr SliderRow kSliders[] = {
    {.sliderId = 2570, .labelId = 2550, .field = "system.effectMaxVolume", .block = kSystemBlock, .offset = sys::kEffectMaxVolume},
    {.sliderId = 2571, .labelId = 2551, .field = "system.micMaxVolume", .block = kSystemBlock, .offset = sys::kMicMaxVolume},
    {.sliderId = 2572, .labelId = 2552, .field = "system.musicMaxVolume", .block = kSystemBlock, .offset = sys::kMusicMaxVolume},
    {.sliderId = 2573, .labelId = 2553, .field = "system.vodGain", .block = kSystemBlock, .offset = sys::kVodGain},
    {.sliderId = 2574, .labelId = 2554, .field = "system.bgmGain", .block = kSystemBlock, .offset = sys::kBgmGain},
    {.sliderId = 2575, .labelId = 2555, .field = "system.coaxGain", .block = kSystemBlock, .offset = sys::kCoaxGain},
    {.sliderId = 2576, .labelId = 2556, .field = "system.optiGain", .block = kSystemBlock, .offset = sys::kOptiGain},
    {.sliderId = kHiddenKeySlider, .labelId = kHiddenKeyLabel, .field = "system.sensitivityAndKey", .block = kSystemBlock, .offset = sys::kSensitivityAndKey, .bits = kKeyBits},
};

// The second row shares its byte with the hidden key slider. kPhantomCombo and kInfraredCombo are
// also listed in kFullModeOnly, so Easy mode greys them.
constexpr ComboRow kCombos[] = {
    {2603, "system.inputSelect", kSystemBlock, sys::kInputSelect},
    {2601, "system.sensitivityAndKey", kSystemBlock, sys::kSensitivityAndKey, kSensitivityBits},
    {kPhantomCombo, "system.rearMicPhantom", kSystemBlock, sys::kRearMicPhantom},
    {kInfraredCombo, "system.infrared", kSystemBlock, sys::kInfrared},
};
// clang-format on

// The maximum sliders and the top-bar channel whose master volume the main window then lowers
// to the new maximum when it is above it.
struct MaximumSlider {
    int sliderId;
    int topBarChannel; // 0 music, 1 mic, 2 effect
};
// Ids are paired as in kSliders: 2570, the effect maximum, goes to channel 2; 2571, the mic
// maximum, to 1; 2572, the music maximum, to 0.
constexpr MaximumSlider kMaximumSliders[] = {{2570, 2}, {2571, 1}, {2572, 0}};

// Controls Easy mode disables: the advanced switches and the four input gains with labels.
constexpr int kFullModeOnly[] = {kPhantomCombo, kInfraredCombo, 2573, 2574, 2575,
                                 2576,          2553,           2554, 2555, 2556};

// Reads the shared link state on every call, so the answer reflects the link at that moment.
bool isConnected() {
    return linkState().connected != 0;
}

// Named modes get their number and the F modes are counted from 17. For example, mode 5 gives "5-"
// and mode 18 gives "F2-" (18 − 16).
QString modePrefix(int mode) {
    return mode <= kLastNamedMode ? QStringLiteral("%1-").arg(mode)
                                  : QStringLiteral("F%1-").arg(mode - kLastNamedMode);
}

// Copies size bytes starting at offset out of any image type that has byte(size_t).
template <class Image> QByteArray fieldBytes(const Image& image, std::size_t offset, int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(image.byte(offset + static_cast<std::size_t>(i)));
    return bytes;
}

// Writes every byte of b starting at offset. Its length comes from the caller; singleByteField
// sizes it to the field.
template <class Image> void writeFieldBytes(Image& image, std::size_t offset, const QByteArray& b) {
    for (qsizetype i = 0; i < b.size(); ++i)
        image.setByte(offset + static_cast<std::size_t>(i), static_cast<std::uint8_t>(b.at(i)));
}

// Writes into the staging record shared through LinkState. Every caller holds modelLock from here
// until the command that sends the record has been queued.
void stage(std::size_t offset, const QByteArray& bytes) {
    auto& staging = linkState().passwordStaging;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        staging.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(bytes.at(i));
}

} // namespace

// Each password group starts with an empty reference; resetPasswordGroup loads the stored password
// into it on refresh.
SysDlg::SysDlg(PageHost& host, QWidget* parent)
    : PageDlg(164, host, parent), m_binder(built(), kSliders, kCombos,
                                           [&store = host.store()](int, std::size_t offset) {
                                               // The block argument is ignored: every row resolves
                                               // to store.workingSystem at its offset.
                                               return FieldRef(store.workingSystem, offset);
                                           }),
      m_system{.oldEdit = 2612,
               .newEdit = 2613,
               .confirmEdit = 1024,
               .modify = 1065,
               .length = kSystemPasswordLength,
               .blockOffset = sys::kSystemPassword,
               .stagingOffset = passwordstaging::kNewSystemPassword,
               .command = codeValue(CommandCode::ChangeSystemPassword),
               .reference = {}},
      m_panel{.oldEdit = 2610,
              .newEdit = 2611,
              .confirmEdit = 1369,
              .modify = 1064,
              .length = kPanelPasswordLength,
              .blockOffset = sys::kPanelPassword,
              .stagingOffset = passwordstaging::kNewPanelPassword,
              .command = codeValue(CommandCode::ChangePanelPassword),
              .reference = {}} {
    // Meters are found by consecutive ids from kFirstMeter, so meter 11 is 3911. An id with no
    // control stays nullptr and is skipped by every later loop.
    for (int i = 0; i < kMeterCount; ++i) {
        m_meters[static_cast<std::size_t>(i)] = control<SLamp>(kFirstMeter + i);
        if (m_meters[static_cast<std::size_t>(i)] != nullptr)
            m_meters[static_cast<std::size_t>(i)]->layout();
    }
    m_binder.setUp();
    m_binder.connectCombos([this](int id, int index) { m_binder.comboChanged(id, index); });
    // Only the widgets are hidden; the slider keeps its kSliders row in the binder.
    for (int id : {kHiddenKeyCaption, kHiddenKeySlider, kHiddenKeyLabel})
        if (QWidget* hidden = control(id))
            hidden->hide();

    // Every listed edit starts masked. The lambda captures t by value, so it does not depend on
    // the loop variable.
    for (const ShowToggle& t : kShowToggles) {
        for (int id : t.edits)
            if (EnglishEdit* e = edit(id))
                e->setEchoMode(QLineEdit::Password);
        if (auto* toggle = control<QCheckBox>(t.toggle))
            connect(toggle, &QCheckBox::toggled, this, [this, t](bool shown) {
                for (int id : t.edits)
                    if (EnglishEdit* e = edit(id))
                        e->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            });
    }
    // Each edit in a group rechecks the group's chain whenever its text changes. setMaxLength caps
    // the text at 6 characters for the system group and 4 for the panel group.
    for (PasswordGroup* group : {&m_system, &m_panel}) {
        for (int id : {group->oldEdit, group->newEdit, group->confirmEdit}) {
            if (EnglishEdit* e = edit(id)) {
                e->setMaxLength(group->length);
                connect(e, &QLineEdit::textChanged, this,
                        [this, group] { updatePasswordChain(*group); });
            }
        }
        if (auto* button = control<QAbstractButton>(group->modify)) {
            // The other group is passed along so that modifyPassword can reset it once this one
            // has been sent.
            PasswordGroup* other = group == &m_system ? &m_panel : &m_system;
            connect(button, &QAbstractButton::clicked, this,
                    [this, group, other] { modifyPassword(*group, *other); });
        }
    }
    // Capped at the system password length; each change rechecks whether OK may be enabled.
    if (EnglishEdit* authority = edit(kAuthorityEdit)) {
        authority->setMaxLength(kSystemPasswordLength);
        connect(authority, &QLineEdit::textChanged, this, &SysDlg::updateAuthorityOk);
    }
    if (EnglishEdit* name = edit(kNameEdit))
        name->setMaxLength(static_cast<int>(layout::image::kNameSize));
    // activated fires only when the user chooses an item, so the setCurrentIndex in fillModeList
    // never reaches modeChosen.
    if (auto* modes = control<QComboBox>(kModeCombo))
        connect(modes, &QComboBox::activated, this, &SysDlg::modeChosen);

    // Connects a handler only when a button with that id exists.
    const auto onClick = [this](int id, auto handler) {
        if (auto* button = control<QAbstractButton>(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick(kAuthorityOk, [this] { grantAuthority(); });
    onClick(kRecall, [this] { recallMode(); });
    onClick(kStore, [this] { storeMode(); });
    onClick(kExport, [this] { this->host().exportMode(); });
    onClick(kImport, [this] { this->host().importMode(); });
    onClick(kExportAll, [this] { this->host().exportAll(); });
    onClick(kImportAll, [this] { this->host().importAll(); });

    // The meters stay dark until lampsArrived delivers values.
    refreshTexts();
    clearMeters();
}

std::span<const PageText> SysDlg::texts() const {
    return kTexts;
}

EnglishEdit* SysDlg::edit(int id) const {
    return control<EnglishEdit>(id);
}

// Every change of enabled state recomputes the tooltips of all controls in kGreyedTips, so callers
// never do that themselves.
void SysDlg::setEnabledIds(std::initializer_list<int> ids, bool enabled) const {
    for (int id : ids)
        if (QWidget* w = control(id))
            w->setEnabled(enabled);
    explainGreyed();
}

// Uses the host's current language, so a tooltip set earlier stays in the old language until the
// next enable change or refreshTexts.
void SysDlg::explainGreyed() const {
    const int language = host().languageFlag();
    for (const PageText& tip : kGreyedTips)
        if (QWidget* w = control(tip.id))
            w->setToolTip(w->isEnabled() ? QString() : QString::fromUtf8(tip.text.pick(language)));
}

// The order matters. fillModeList may set the current mode to 1, and showAuthorityState reads that
// value. resetPasswordGroup(m_system) reloads the reference that the final updateAuthorityOk
// compares against; the earlier check inside showAuthorityState still used the previous reference.
void SysDlg::refresh() {
    fillModeList();
    showAuthorityState();
    m_binder.refresh();
    resetPasswordGroup(m_panel);
    resetPasswordGroup(m_system);
    updateAuthorityOk();
    if (!isConnected())
        clearMeters();
}

// The status caption here depends on storeAllowed alone, whereas showAuthorityState also requires
// a connection.
void SysDlg::refreshTexts() {
    PageDlg::refreshTexts();
    explainGreyed();
    const PageText& status = linkState().storeAllowed != 0 ? kStoreAllowText : kNoStoreAllowText;
    applyTexts({&status, 1});
}

// A BitmapSlider also gets enable(), on top of the setEnabled every listed widget receives.
void SysDlg::applyUiMode(int uiMode) {
    const bool full = uiMode != 0;
    for (int id : kFullModeOnly) {
        QWidget* w = control(id);
        if (w == nullptr)
            continue;
        w->setEnabled(full);
        if (auto* slider = qobject_cast<BitmapSlider*>(w))
            slider->enable(full);
    }
}

// When which equals the MeterLevels code, meter i is set from lamps.levels[i]; any other value
// sets limits instead. When the link is off line, the meters are cleared and nothing is read.
void SysDlg::lampsArrived(int which) {
    if (!isConnected()) {
        clearMeters();
        return;
    }
    const LampState& lamps = linkState().lamps;
    for (std::size_t i = 0; i < m_meters.size(); ++i) {
        if (m_meters[i] == nullptr)
            continue;
        if (which == codeValue(CommandCode::MeterLevels))
            m_meters[i]->setLevel(lamps.levels[i]);
        else
            m_meters[i]->setLimit(lamps.limits[i]);
    }
}

void SysDlg::clearMeters() {
    for (SLamp* meter : m_meters)
        if (meter != nullptr)
            meter->clear();
}

// wParam carries the slider id and lParam the position, for both tracking and release.
// EditCommitted is answered true with no action, so PageDlg never sees it.
bool SysDlg::onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case Message::SliderTracking:
    case Message::SliderChanged:
        sliderMoved(static_cast<int>(wParam), static_cast<int>(lParam));
        return true;
    case Message::EditCommitted:
        return true;
    default:
        return PageDlg::onMessage(message, wParam, lParam);
    }
}

// The meter caption bitmap is drawn at (5, 6) over the base painting. Its rectangle is sized from
// the Chinese bitmap in either language.
void SysDlg::paintEvent(QPaintEvent* event) {
    PageDlg::paintEvent(event);
    QPainter painter(this);
    const int id = host().languageFlag() != 0 ? bitmap::kMetersChinese : bitmap::kMetersEnglish;
    painter.drawPixmap(QRect(QPoint(5, 6), skinBitmapSize(bitmap::kMetersChinese)), skinBitmap(id));
}

// The top bar is told only when the binder accepted the move and the slider is one of the three
// maximum sliders.
void SysDlg::sliderMoved(int id, int position) {
    if (m_binder.sliderMoved(id, position) == nullptr)
        return;
    for (const MaximumSlider& m : kMaximumSliders)
        if (m.sliderId == id)
            host().maximumLowered(m.topBarChannel);
}

// Gives an empty string outside 1..kModeCount, so selected mode 0 clears the name edit.
QString SysDlg::storedModeName(int mode) {
    if (mode < 1 || mode > kModeCount)
        return {};
    return singleByteText(fieldBytes(host().store().storedMode(mode), layout::image::kName,
                                     static_cast<int>(layout::image::kNameSize)));
}

// Enables the whole mode group first, and showAuthorityState narrows it afterwards. Names are
// shown only while connected or when the bank is valid. Otherwise the list has bare prefixes and
// the name edit shows the working image's name.
void SysDlg::fillModeList() {
    setEnabledIds({kModeCombo, kNameEdit, kRecall, kStore, kImport, kExportAll, kImportAll}, true);
    auto* modes = control<QComboBox>(kModeCombo);
    EnglishEdit* name = edit(kNameEdit);
    if (modes == nullptr || name == nullptr)
        return;
    // Blocks signals so that clearing and refilling the list does not emit changes.
    const QSignalBlocker quiet(modes);
    modes->clear();
    const LinkState& link = linkState();
    const bool named = link.connected != 0 || link.bankValid != 0;
    for (int k = 1; k <= kModeCount; ++k)
        modes->addItem(modePrefix(k) + (named ? storedModeName(k) : QString()));

    SystemBlock& block = host().store().workingSystem;
    // Writes 1 into the working system block itself, not just the display, so the list and the
    // authority checks read mode 1.
    if (named && block.byte(sys::kCurrentMode) == 0)
        block.setByte(sys::kCurrentMode, 1);
    const int current = block.byte(sys::kCurrentMode);
    // A stored value of 3 selects index 2. A value of 0 or above kModeCount gives 0, and
    // setCurrentIndex(-1) leaves the list with no selection.
    m_selectedMode = current >= 1 && current <= kModeCount ? current : 0;
    modes->setCurrentIndex(m_selectedMode - 1);
    if (named)
        name->setText(storedModeName(m_selectedMode));
    else
        name->setText(singleByteText(fieldBytes(host().store().working, layout::image::kName,
                                                static_cast<int>(layout::image::kNameSize))));
}

// Store and the name edit need authority and a current mode from 1 to 16. Import is allowed with
// authority or when off line. Recall and Export all need a connection or a valid bank. The
// authority edit is open only when connected without authority.
void SysDlg::showAuthorityState() {
    const LinkState& link = linkState();
    const bool connected = link.connected != 0;
    const bool allowed = connected && link.storeAllowed != 0;
    const int current = host().store().workingSystem.byte(sys::kCurrentMode);
    const bool storable = allowed && current >= 1 && current <= kLastNamedMode;

    const PageText& status = allowed ? kStoreAllowText : kNoStoreAllowText;
    applyTexts({&status, 1});
    setEnabledIds({kNameEdit, kStore}, storable);
    setEnabledIds({kImport, kImportAll}, allowed || !connected);
    setEnabledIds({kRecall, kExportAll}, connected || link.bankValid != 0);
    setEnabledIds({kAuthorityEdit}, connected && !allowed);
    setEnabledIds({kModeCombo, kExport}, true);
    updateAuthorityOk();
}

// OK is enabled only while the authority edit is enabled and its text equals the system password
// loaded at the last reset.
void SysDlg::updateAuthorityOk() {
    EnglishEdit* authority = edit(kAuthorityEdit);
    const bool matches =
        authority != nullptr && authority->isEnabled() && authority->text() == m_system.reference;
    setEnabledIds({kAuthorityOk}, matches);
}

// Index 0 is mode 1. Storing is judged against the selection here, while showAuthorityState judges
// the block's current mode.
void SysDlg::modeChosen(int index) {
    m_selectedMode = index + 1;
    const LinkState& link = linkState();
    const bool storable = m_selectedMode >= 1 && m_selectedMode <= kLastNamedMode &&
                          link.connected != 0 && link.storeAllowed != 0;
    setEnabledIds({kNameEdit, kStore}, storable);
    if (EnglishEdit* name = edit(kNameEdit))
        name->setText(storedModeName(m_selectedMode));
}

// Nothing is sent when the host declines to replace the working copy. Otherwise RecallMode carries
// the mode number, and ReadSystemBlock follows so the system block is read again after the recall.
void SysDlg::recallMode() {
    const int n = m_selectedMode;
    if (n < 1 || n > kModeCount || !host().mayReplaceWorkingCopy())
        return;
    host().sendCommand(codeValue(CommandCode::RecallMode), n);
    host().sendCommand(codeValue(CommandCode::ReadSystemBlock), 0);
}

// Both callers, storeMode and grantAuthority, hold modelLock around this call and the send that
// follows.
void SysDlg::stageStoredSystemPassword() {
    // The stored bytes as they stand, so the frame's new value equals its old one exactly.
    stage(passwordstaging::kNewSystemPassword,
          fieldBytes(host().store().workingSystem, sys::kSystemPassword, kSystemPasswordLength));
}

// Returns quietly unless a name edit exists, the link is connected with storeAllowed set, and the
// selected mode is 1 to 16. The name is packed into a fixed-width single-byte field of kNameSize.
void SysDlg::storeMode() {
    const int n = m_selectedMode;
    const EnglishEdit* name = edit(kNameEdit);
    const LinkState& link = linkState();
    if (name == nullptr || link.connected == 0 || link.storeAllowed == 0 || n < 1 ||
        n > kLastNamedMode)
        return;
    const QByteArray bytes =
        singleByteField(name->text(), static_cast<int>(layout::image::kNameSize));
    {
        // A system block arriving in between rewrites the staging record; the frames must
        // carry what was staged and the whole name.
        std::lock_guard lock(modelLock());
        // The unchanged-password frame goes out before WriteName. The name lands both in the
        // working image and in stored mode n before WriteName is queued with n.
        stageStoredSystemPassword();
        host().sendCommand(codeValue(CommandCode::ChangeSystemPassword), 0);
        ParamStore& store = host().store();
        writeFieldBytes(store.working, layout::image::kName, bytes);
        writeFieldBytes(store.storedMode(n), layout::image::kName, bytes);
        host().sendCommand(codeValue(CommandCode::WriteName), n);
    }
    // Done after the lock is released; it makes the refill select n and lets the authority check
    // judge n.
    host().store().workingSystem.setByte(sys::kCurrentMode, static_cast<std::uint8_t>(n));
    fillModeList();
    showAuthorityState();
}

// Requires the authority text to equal the stored system password. It sends that password back
// unchanged, and storeAllowed is set locally only while connected.
void SysDlg::grantAuthority() {
    EnglishEdit* authority = edit(kAuthorityEdit);
    if (authority == nullptr || authority->text() != m_system.reference)
        return;
    {
        std::lock_guard lock(modelLock());
        stageStoredSystemPassword();
        host().sendCommand(codeValue(CommandCode::ChangeSystemPassword), 0);
    }
    if (isConnected()) {
        linkState().storeAllowed = 1;
        showAuthorityState();
    }
}

// Reads group.length bytes at the group's offset in the working system block, which is 6 for the
// system password and 4 for the panel password.
QString SysDlg::storedPasswordText(const PasswordGroup& group) const {
    return singleByteText(
        fieldBytes(host().store().workingSystem, group.blockOffset, group.length));
}

// The edits are cleared with signals blocked, so the chain is not rerun mid-reset. Then only the
// old-password edit is enabled, and only while connected.
void SysDlg::resetPasswordGroup(PasswordGroup& group) {
    group.reference = storedPasswordText(group);
    for (int id : {group.oldEdit, group.newEdit, group.confirmEdit}) {
        if (EnglishEdit* e = edit(id)) {
            const QSignalBlocker quiet(e);
            e->clear();
        }
    }
    setEnabledIds({group.oldEdit}, isConnected());
    setEnabledIds({group.newEdit, group.confirmEdit, group.modify}, false);
}

// System group example: once old matches the reference, New opens. A 6-character new password
// opens Confirm, while 5 characters keep it shut. Confirm equal to New enables Modify.
void SysDlg::updatePasswordChain(const PasswordGroup& group) {
    const EnglishEdit* oldEdit = edit(group.oldEdit);
    const EnglishEdit* newEdit = edit(group.newEdit);
    const EnglishEdit* confirm = edit(group.confirmEdit);
    if (oldEdit == nullptr || newEdit == nullptr || confirm == nullptr)
        return;
    // Each step needs the ones before it, so changing an earlier edit withdraws the later ones.
    const bool oldMatches = oldEdit->isEnabled() && oldEdit->text() == group.reference;
    const bool newComplete = oldMatches && newEdit->text().size() == group.length;
    const bool confirmed = newComplete && confirm->text() == newEdit->text();
    setEnabledIds({group.newEdit}, oldMatches);
    setEnabledIds({group.confirmEdit}, newComplete);
    setEnabledIds({group.modify}, confirmed);
}

// Checks again that Modify is enabled before acting, since the call can arrive from a click.
void SysDlg::modifyPassword(PasswordGroup& group, PasswordGroup& other) {
    const auto* modify = control<QAbstractButton>(group.modify);
    const EnglishEdit* newEdit = edit(group.newEdit);
    if (modify == nullptr || !modify->isEnabled() || newEdit == nullptr)
        return;
    // The reference is reloaded from the store before sending, so it holds the stored value, not
    // the new text.
    group.reference = storedPasswordText(group);
    {
        std::lock_guard lock(modelLock());
        // Stages the new text packed to the group's length at the group's staging offset, then
        // sends the group's command, both under one lock.
        stage(group.stagingOffset, singleByteField(newEdit->text(), group.length));
        host().sendCommand(group.command, 0);
    }
    resetPasswordGroup(other);
}

} // namespace kesmo

#pragma once

#include "connection/UiText.h"

#include <array>
#include <string>

// The main window's own texts in both languages, and the start-up language choice.
namespace kesmo {

inline constexpr int kTabCount = 10;
inline constexpr std::array<UiText, kTabCount> kTabTexts{{
    {"音乐", "Music"},
    {"动态均衡", "DEQ"},
    {"话筒", "Mic"},
    {"效果", "Effect"},
    {"主输出", "Main"},
    {"中置", "Center"},
    {"超低音", "SUB"},
    {"后置", "Rear"},
    {"环绕", "Surround"},
    {"系统", "System"},
}};

inline constexpr UiText kMusicVolumeText{"音乐音量", "Music Vol"};
inline constexpr UiText kMicVolumeText{"话筒音量", "Mic Vol"};
inline constexpr UiText kEffectVolumeText{"效果音量", "Effect Vol"};
// The language button names the other language.
inline constexpr UiText kLanguageButtonText{"English", "中文"};
inline constexpr UiText kWindowCaption{"Velqor SV-1.08", "Velqor SV-1.08"};
inline constexpr std::array<UiText, 2> kPageModeTexts{{
    {"简易模式", "Easy Mode"},
    {"全功能模式", "Full Mode"},
}};
inline constexpr UiText kConnectText{"联机", "Connect"};
inline constexpr UiText kDisconnectText{"断开", "Disconnect"};
inline constexpr UiText kOffLineText{"脱机", "Off Line"};
inline constexpr UiText kAboutEntryText{"关于(&A)...", "&About Kesmo..."};

// The progress window's texts.
inline constexpr UiText kLookupText{"设备查找中", "Device lookup"};
inline constexpr UiText kLookupCaption{"设备查找中", "Device lookup "};
inline constexpr UiText kTransferCaption{"数据传输", "Data transmission"};
inline constexpr UiText kBusyText{"数据正在传输中", "Data transmission"};

// Connecting to a serial device server by its network address.
inline constexpr UiText kConnectAddressEntryText{"连接到地址…", "Connect to address…"};
inline constexpr UiText kConnectAddressLabel{"地址（tcp://主机:端口 或 rfc2217://主机:端口）：",
                                             "Address (tcp://HOST:PORT or rfc2217://HOST:PORT):"};
inline constexpr UiText kNotAnAddressText{"不是网络地址：", "Not a network address: "};

// Closing with edits the processor has not acknowledged; %1 is their number.
inline constexpr UiText kUndeliveredText{"%1 项更改尚未送达处理器。",
                                         "%1 changes have not reached the processor."};
inline constexpr UiText kWaitText{"等待", "Wait"};
inline constexpr UiText kSaveToFileText{"保存到文件…", "Save to file…"};
inline constexpr UiText kCloseAnywayText{"仍然关闭", "Close anyway"};

// Crash recovery at start-up; %1 is when the settings were saved, or where a damaged file went.
inline constexpr UiText kRestoreQuestionText{"恢复 %1 的设置吗？", "Restore the settings of %1?"};
// The same, saying which processor they were edited against: %2 the port, %3 its mode, %4 the
// mode's name.
inline constexpr UiText kRestoreFromProcessorText{
    "恢复 %1 的设置吗？它们是针对 %2 上的处理器（模式 %3 “%4”）编辑的。",
    "Restore the settings of %1? They were edited against the processor on %2 (mode %3 “%4”)."};
inline constexpr UiText kRestoreText{"恢复", "Restore"};
inline constexpr UiText kDiscardText{"丢弃", "Discard"};
inline constexpr UiText kRecoveryDamagedText{"恢复文件已损坏，未载入，已移至 %1。",
                                             "The recovery file is damaged and was not loaded; "
                                             "it was moved to %1."};

// 0: English, button hidden; 1: Chinese, button hidden; 2: Chinese on a mainland-Chinese system
// locale, else English, button shown.
inline constexpr int kDeliveredLanguageMode = 2;

struct LanguageChoice {
    int languageFlag;
    bool buttonVisible;
};
// `systemLocale` is the system's default locale name, such as "zh_CN" or "en_US.UTF-8".
LanguageChoice chooseLanguage(int languageMode, const std::string& systemLocale);

// The program label of a connected window: "3:" or "F2:" and the working mode's name.
std::string programLabel(int programNumber, const std::string& modeName);

} // namespace kesmo

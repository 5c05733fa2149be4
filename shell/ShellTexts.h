#pragma once

#include "model/TextFormat.h"

#include <array>
#include <string>

// The main window's own texts in both languages, and the start-up language choice.
namespace kesmo {

inline constexpr int kTabCount = 10;
inline constexpr std::array<UiText, kTabCount> kTabTexts{{
    {"音乐"_zh, "Music"_en},
    {"动态均衡"_zh, "DEQ"_en},
    {"话筒"_zh, "Mic"_en},
    {"效果"_zh, "Effect"_en},
    {"主输出"_zh, "Main"_en},
    {"中置"_zh, "Center"_en},
    {"超低音"_zh, "SUB"_en},
    {"后置"_zh, "Rear"_en},
    {"环绕"_zh, "Surround"_en},
    {"系统"_zh, "System"_en},
}};

inline constexpr UiText kMusicVolumeText{"音乐音量"_zh, "Music Vol"_en};
inline constexpr UiText kMicVolumeText{"话筒音量"_zh, "Mic Vol"_en};
inline constexpr UiText kEffectVolumeText{"效果音量"_zh, "Effect Vol"_en};
// The language button names the other language.
inline constexpr UiText kLanguageButtonText{"English"_zh, "中文"_en};
inline constexpr UiText kWindowCaption{"Velqor SV-1.08"_zh, "Velqor SV-1.08"_en};
inline constexpr std::array<UiText, 2> kPageModeTexts{{
    {"简易模式"_zh, "Easy Mode"_en},
    {"全功能模式"_zh, "Full Mode"_en},
}};
inline constexpr UiText kConnectText{"联机"_zh, "Connect"_en};
inline constexpr UiText kDisconnectText{"断开"_zh, "Disconnect"_en};
inline constexpr UiText kOffLineText{"脱机"_zh, "Off Line"_en};
inline constexpr UiText kAboutEntryText{"关于(&A)..."_zh, "&About Kesmo..."_en};

// The progress window's texts.
inline constexpr UiText kLookupText{"设备查找中"_zh, "Device lookup"_en};
inline constexpr UiText kLookupCaption{"设备查找中"_zh, "Device lookup "_en};
inline constexpr UiText kTransferCaption{"数据传输"_zh, "Data transmission"_en};
inline constexpr UiText kBusyText{"数据正在传输中"_zh, "Data transmission"_en};

// Connecting to a serial device server by its network address.
inline constexpr UiText kConnectAddressEntryText{"连接到地址…"_zh, "Connect to address…"_en};
inline constexpr UiText kConnectAddressLabel{
    "地址（tcp://主机:端口 或 rfc2217://主机:端口）："_zh,
    "Address (tcp://HOST:PORT or rfc2217://HOST:PORT):"_en};
inline constexpr UiText kNotAnAddressText{"不是网络地址："_zh, "Not a network address: "_en};

// Closing with edits the processor has not acknowledged; %1 is their number.
inline constexpr UiText kUndeliveredText{"%1 项更改尚未送达处理器。"_zh,
                                         "%1 changes have not reached the processor."_en};
inline constexpr UiText kWaitText{"等待"_zh, "Wait"_en};
inline constexpr UiText kSaveToFileText{"保存到文件…"_zh, "Save to file…"_en};
inline constexpr UiText kCloseAnywayText{"仍然关闭"_zh, "Close anyway"_en};
// The notice after a preset file was written; %1 is the file.
inline constexpr UiText kSavedText{"已保存 %1"_zh, "Saved %1"_en};

// Crash recovery at start-up; %1 is when the settings were saved, or where a damaged file went.
inline constexpr UiText kRestoreQuestionText{"恢复 %1 的设置吗？"_zh,
                                             "Restore the settings of %1?"_en};
// The same, saying which processor they were edited against: %2 the port, %3 its mode, %4 the
// mode's name.
inline constexpr UiText kRestoreFromProcessorText{
    "恢复 %1 的设置吗？它们是针对 %2 上的处理器（模式 %3 “%4”）编辑的。"_zh,
    "Restore the settings of %1? They were edited against the processor on %2 (mode %3 “%4”)."_en};
inline constexpr UiText kRestoreText{"恢复"_zh, "Restore"_en};
inline constexpr UiText kDiscardText{"丢弃"_zh, "Discard"_en};
inline constexpr UiText kRecoveryDamagedText{"恢复文件已损坏，未载入，已移至 %1。"_zh,
                                             "The recovery file is damaged and was not loaded; "
                                             "it was moved to %1."_en};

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

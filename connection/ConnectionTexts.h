#pragma once

#include "model/TextFormat.h"

// What connection control tells the user.
namespace kesmo {

inline constexpr UiText kNoDeviceText{"不能打开设备!"_zh, "Unable to Open Device!"_en};
inline constexpr UiText kFileContentErrorText{"音乐文件读错误"_zh, "MusicFile read Error"_en};
// Over the progress bar of a bank transfer, above the file's name.
inline constexpr UiText kExportAllReadingText{"导出所有：正在读取21个存储模式"_zh,
                                              "Export all: reading the 21 stored modes"_en};
inline constexpr UiText kImportAllWritingText{"导入所有：正在写入21个存储模式"_zh,
                                              "Import all: writing the 21 stored modes"_en};
// One language only.
inline constexpr const char* kFileOpenErrorText = "File read Error";
inline constexpr const char* kFileWriteErrorText = "MusicFile Write Error";

// Asked before edits that are stored nowhere would be replaced. Answers in button order.
inline constexpr UiText kConnectQuestionText{"编辑器中的设置不在处理器上，也未保存。"_zh,
                                             "The editor holds settings that are neither on the "
                                             "processor nor saved."_en};
inline constexpr UiText kSendMineText{"把我的设置发送到处理器"_zh,
                                      "Send my settings to the processor"_en};
inline constexpr UiText kUseDevicesText{"使用处理器的设置"_zh, "Use the processor's settings"_en};
inline constexpr UiText kCancelText{"取消"_zh, "Cancel"_en};
inline constexpr UiText kReplaceQuestionText{"编辑过的设置未保存，将被替换。"_zh,
                                             "The edited settings are not saved and will be "
                                             "replaced."_en};
inline constexpr UiText kReplaceText{"替换"_zh, "Replace"_en};
// Restored settings about to go to another processor than they were edited against: %1 and %2
// its mode and name then, %3 and %4 those of the processor found.
inline constexpr UiText kOtherProcessorText{
    "这台处理器不是编辑这些设置时的那台：当时是模式 %1 “%2”，现在是模式 %3 “%4”。"_zh,
    "This is not the processor these settings were edited against: that one was on mode %1 "
    "“%2”, this one is on mode %3 “%4”."_en};

} // namespace kesmo

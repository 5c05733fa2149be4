#pragma once

#include "connection/UiText.h"

// What connection control tells the user.
namespace kesmo {

inline constexpr UiText kNoDeviceText{"不能打开设备!", "Unable to Open Device!"};
inline constexpr UiText kFileContentErrorText{"音乐文件读错误", "MusicFile read Error"};
// Over the progress bar of a bank transfer, above the file's name.
inline constexpr UiText kExportAllReadingText{"导出所有：正在读取21个存储模式",
                                              "Export all: reading the 21 stored modes"};
inline constexpr UiText kImportAllWritingText{"导入所有：正在写入21个存储模式",
                                              "Import all: writing the 21 stored modes"};
// One language only.
inline constexpr const char* kFileOpenErrorText = "File read Error";
inline constexpr const char* kFileWriteErrorText = "MusicFile Write Error";

// Asked before edits that are stored nowhere would be replaced. Answers in button order.
inline constexpr UiText kConnectQuestionText{"编辑器中的设置不在处理器上，也未保存。",
                                             "The editor holds settings that are neither on the "
                                             "processor nor saved."};
inline constexpr UiText kSendMineText{"把我的设置发送到处理器",
                                      "Send my settings to the processor"};
inline constexpr UiText kUseDevicesText{"使用处理器的设置", "Use the processor's settings"};
inline constexpr UiText kCancelText{"取消", "Cancel"};
inline constexpr UiText kReplaceQuestionText{"编辑过的设置未保存，将被替换。",
                                             "The edited settings are not saved and will be "
                                             "replaced."};
inline constexpr UiText kReplaceText{"替换", "Replace"};
// Restored settings about to go to another processor than they were edited against: %1 and %2
// its mode and name then, %3 and %4 those of the processor found.
inline constexpr UiText kOtherProcessorText{
    "这台处理器不是编辑这些设置时的那台：当时是模式 %1 “%2”，现在是模式 %3 “%4”。",
    "This is not the processor these settings were edited against: that one was on mode %1 "
    "“%2”, this one is on mode %3 “%4”."};

} // namespace kesmo

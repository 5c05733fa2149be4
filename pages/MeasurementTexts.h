/*
 * Bilingual captions and file-dialog filters for the measurement overlay, its context menu, its
 * message boxes and the Fit EQ dialog; each caller picks the language through UiText::pick.
 */
#pragma once

#include "model/TextFormat.h"

// The texts of the measurement overlay, its menu and the Fit EQ dialog, in both languages.
namespace kesmo::measurement_texts {

inline constexpr UiText kLoadMeasurement{"载入测量…"_zh, "Load measurement…"_en};
inline constexpr UiText kMeasuredFlat{"测量时均衡为平直"_zh, "Measured with the EQ flat"_en};
inline constexpr UiText kLoadTarget{"载入目标曲线…"_zh, "Load target…"_en};
inline constexpr UiText kClearMeasurement{"清除测量"_zh, "Clear measurement"_en};
inline constexpr UiText kFitEq{"拟合均衡…"_zh, "Fit EQ…"_en};
inline constexpr UiText kImportFilters{"导入滤波器…"_zh, "Import filters…"_en};
inline constexpr UiText kExportFilters{"导出滤波器…"_zh, "Export filters…"_en};

inline constexpr UiText kMeasured{"测量"_zh, "Measured"_en};
inline constexpr UiText kPredicted{"预测"_zh, "Predicted"_en};
inline constexpr UiText kTarget{"目标"_zh, "Target"_en};
// Shown as the overlay note whenever at least one curve is drawn.
inline constexpr UiText kLevelNote{"0 dB = 200 Hz–2 kHz 平均"_zh, "0 dB = mean of 200 Hz–2 kHz"_en};

// The caption used when message is called without one.
inline constexpr UiText kFileCaption{"文件错误"_zh, "File error"_en};
inline constexpr UiText kCannotRead{"无法读取"_zh, "Cannot read"_en};
inline constexpr UiText kCannotWrite{"无法写入"_zh, "Cannot write"_en};
inline constexpr UiText kNoMeasurement{"请先载入测量。"_zh, "Load a measurement first."_en};
// Qt file-dialog filter syntax: entries are separated by ";;", and each entry is a label followed
// by glob patterns in parentheses.
inline constexpr UiText kCurveFilter{"测量 (*.txt *.csv *.frd);;全部 (*)"_zh,
                                     "Measurements (*.txt *.csv *.frd);;All files (*)"_en};
inline constexpr UiText kFilterFilter{"滤波器 (*.txt);;全部 (*)"_zh,
                                      "Filter files (*.txt);;All files (*)"_en};

// Captions for the refusal boxes shown by the fit's apply step and by import.
inline constexpr UiText kFitCaption{"拟合均衡"_zh, "Fit EQ"_en};
inline constexpr UiText kImportCaption{"导入滤波器"_zh, "Import filters"_en};
inline constexpr UiText kRange{"频率范围 (Hz)"_zh, "Frequency range (Hz)"_en};
inline constexpr UiText kBandsToUse{"可用频段"_zh, "Bands to use"_en};
inline constexpr UiText kMaxBoost{"最大提升 (dB)"_zh, "Maximum boost (dB)"_en};
inline constexpr UiText kMaxCut{"最大衰减 (dB)"_zh, "Maximum cut (dB)"_en};
inline constexpr UiText kFit{"拟合"_zh, "Fit"_en};
inline constexpr UiText kApply{"应用"_zh, "Apply"_en};
inline constexpr UiText kClose{"关闭"_zh, "Close"_en};
// %1 and %2 are placeholders that the caller fills in order, QString::arg style.
inline constexpr UiText kResidualBefore{"残差 (RMS): %1 dB"_zh, "Residual (RMS): %1 dB"_en};
inline constexpr UiText kResidualAfter{"残差 (RMS): 之前 %1 dB, 之后 %2 dB"_zh,
                                       "Residual (RMS): before %1 dB, after %2 dB"_en};

} // namespace kesmo::measurement_texts

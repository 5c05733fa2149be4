#pragma once

#include "connection/UiText.h"

// The texts of the measurement overlay, its menu and the Fit EQ dialog, in both languages.
namespace kesmo::measurement_texts {

inline constexpr UiText kLoadMeasurement{"载入测量…", "Load measurement…"};
inline constexpr UiText kMeasuredFlat{"测量时均衡为平直", "Measured with the EQ flat"};
inline constexpr UiText kLoadTarget{"载入目标曲线…", "Load target…"};
inline constexpr UiText kClearMeasurement{"清除测量", "Clear measurement"};
inline constexpr UiText kFitEq{"拟合均衡…", "Fit EQ…"};
inline constexpr UiText kImportFilters{"导入滤波器…", "Import filters…"};
inline constexpr UiText kExportFilters{"导出滤波器…", "Export filters…"};

inline constexpr UiText kMeasured{"测量", "Measured"};
inline constexpr UiText kPredicted{"预测", "Predicted"};
inline constexpr UiText kTarget{"目标", "Target"};
inline constexpr UiText kLevelNote{"0 dB = 200 Hz–2 kHz 平均", "0 dB = mean of 200 Hz–2 kHz"};

inline constexpr UiText kFileCaption{"文件错误", "File error"};
inline constexpr UiText kCannotRead{"无法读取", "Cannot read"};
inline constexpr UiText kCannotWrite{"无法写入", "Cannot write"};
inline constexpr UiText kNoMeasurement{"请先载入测量。", "Load a measurement first."};
inline constexpr UiText kCurveFilter{"测量 (*.txt *.csv *.frd);;全部 (*)",
                                     "Measurements (*.txt *.csv *.frd);;All files (*)"};
inline constexpr UiText kFilterFilter{"滤波器 (*.txt);;全部 (*)",
                                      "Filter files (*.txt);;All files (*)"};

inline constexpr UiText kFitCaption{"拟合均衡", "Fit EQ"};
inline constexpr UiText kImportCaption{"导入滤波器", "Import filters"};
inline constexpr UiText kRange{"频率范围 (Hz)", "Frequency range (Hz)"};
inline constexpr UiText kBandsToUse{"可用频段", "Bands to use"};
inline constexpr UiText kMaxBoost{"最大提升 (dB)", "Maximum boost (dB)"};
inline constexpr UiText kMaxCut{"最大衰减 (dB)", "Maximum cut (dB)"};
inline constexpr UiText kFit{"拟合", "Fit"};
inline constexpr UiText kApply{"应用", "Apply"};
inline constexpr UiText kClose{"关闭", "Close"};
inline constexpr UiText kResidualBefore{"残差 (RMS): %1 dB", "Residual (RMS): %1 dB"};
inline constexpr UiText kResidualAfter{"残差 (RMS): 之前 %1 dB, 之后 %2 dB",
                                       "Residual (RMS): before %1 dB, after %2 dB"};

} // namespace kesmo::measurement_texts

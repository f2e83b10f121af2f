#pragma once
// The operator's sampling setting as "设置采样参数" left it, and the settings the analyzer took.
#include <optional>

#include "Capture.h"

struct SamplingState {
    // Sampling period in microseconds as last set by "设置采样参数": the next capture's.
    double SamplePeriodUs = INITIAL_PERIOD_US;
    // The last setting the analyzer accepted in this run.
    std::optional<SamplingSetting> AcceptedSetting;
    // The setting in force when "开始采样" was last pressed in this run.
    std::optional<SamplingSetting> SettingAtStart;

    // The setting a capture started now would be taken at.
    SamplingSetting SettingInForce() const
    {
        return AcceptedSetting.value_or(SamplingSetting{SamplePeriodUs, std::nullopt});
    }
    // The setting the capture being read back was taken at.
    SamplingSetting SettingOfCapture() const { return SettingAtStart.value_or(SettingInForce()); }
};

#pragma once
// The state of the main window's session, owned by the main window for the whole run:
// the capture on screen, the operator's setting for the next one, the view's marker and
// pointer, and the analyzer's handle.
#include <optional>

#include "Capture.h"
#include "WaveformGeometry.h"

struct usb_dev_handle;

struct CaptureState {
    CaptureState() = default;
    CaptureState(const CaptureState&) = delete;
    CaptureState& operator=(const CaptureState&) = delete;

    // The capture on screen. It is replaced as a whole (read-back, opened file); its
    // samples stay at the same place, so SampleBuffer always names them.
    Capture Current;
    // Image of the analyzer's capture memory: sample i is byte i, bit n is channel D(n+1).
    SampleArray& SampleBuffer = Current.samples;

    // Sampling period in microseconds as last set by "设置采样参数": the next capture's.
    double SamplePeriodUs = INITIAL_PERIOD_US;
    // The last setting the analyzer accepted in this run.
    std::optional<SamplingSetting> AcceptedSetting;
    // The setting in force when "开始采样" was last pressed in this run.
    std::optional<SamplingSetting> SettingAtStart;

    // x pixel of the measurement marker in the waveform image; it starts on the first sample.
    int MarkerX = TRACE_LEFT_X;
    // Last x pixel of the pointer over the waveform image.
    int PointerX = 0;
    // Open handle of the analyzer; null until a connection succeeds.
    usb_dev_handle* DeviceHandle = nullptr;

    // The setting a capture started now would be taken at.
    SamplingSetting SettingInForce() const
    {
        return AcceptedSetting.value_or(SamplingSetting{SamplePeriodUs, std::nullopt});
    }
    // The setting the capture being read back was taken at.
    SamplingSetting SettingOfCapture() const { return SettingAtStart.value_or(SettingInForce()); }
};

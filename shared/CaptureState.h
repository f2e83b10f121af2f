#pragma once
// The state of one capture session, owned by the main window for the whole run.
#include <array>
#include <cstdint>

struct usb_dev_handle;

inline constexpr int SAMPLE_COUNT = 32768;

using SampleArray = std::array<std::uint8_t, SAMPLE_COUNT>;

struct CaptureState {
    // Image of the analyzer's capture memory: sample i is byte i, bit n is channel D(n+1).
    SampleArray SampleBuffer{};
    // Sampling period of the capture in microseconds, as last accepted by "设置采样参数".
    double SamplePeriodUs = 0.66;
    // x pixel of the measurement marker in the waveform image.
    int MarkerX = 3;
    // Last x pixel of the pointer over the waveform image.
    int PointerX = 0;
    // Open handle of the analyzer; null until a connection succeeds.
    usb_dev_handle* DeviceHandle = nullptr;
};

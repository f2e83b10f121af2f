#pragma once
// "开始采样", "状态回报", "存储器测试" and "回传数据".
#include <cstdint>

#include "DeviceLink.h"
#include "CaptureState.h"
#include "Clock.h"
#include "WindowOps.h"

inline constexpr const char* MSG_BUSY = "采样忙，请稍后重试";
inline constexpr const char* MSG_MEMTEST_FINISHED = "MEMTEST FINISHED";

// Run-log line for a device state from byte 0 of the status reply; nullptr for a code
// that names no state.
const char* StatusLogLine(std::uint8_t state);

class CaptureCommands {
public:
    CaptureCommands(WindowOps& window, DeviceLink& link, CaptureState& state, Clock& clock);

    // "开始采样": REQ_START; whatever comes back is ignored.
    void Start();
    // "回传数据": the capture memory, chunk by chunk, straight into SampleBuffer.
    void ReadBack();
    // "状态回报": the device state into the run log.
    void ReportStatus();
    // "存储器测试": polls until the analyzer reports the test finished.
    void RunMemoryTest();

private:
    WindowOps& window_;
    DeviceLink& link_;
    CaptureState& state_;
    Clock& clock_;
};

#pragma once
// "开始采样", "状态回报", "存储器测试" and "回传数据".
#include <cstdint>
#include <functional>
#include <memory>

#include "DeviceLink.h"
#include "SamplingState.h"
#include "ScreenCapture.h"
#include "Clock.h"
#include "WindowOps.h"
#include "WindowTexts.h"


class CaptureCommands {
public:
    CaptureCommands(WindowOps& window, DeviceLink& link, ScreenCapture& screen, SamplingState& setting, Clock& clock);

    // "开始采样": REQ_START; whatever comes back is ignored.
    void Start();
    // "回传数据": the capture memory, chunk by chunk, straight into SampleBuffer.
    void ReadBack();
    // The same read-back, taken by the caller a few chunks at a time (Continue); `stopRequested`
    // is asked before each chunk and ends it early, still with its closing request.
    std::unique_ptr<AnalyzerSession::ReadBackRun> StartReadBack(std::function<bool()> stopRequested = {});
    // "状态回报": the device state into the run log.
    void ReportStatus();
    // "存储器测试": polls until the analyzer reports the test finished.
    void RunMemoryTest();

private:
    // The capture as far as the read-back came, and what is missing in the run log.
    void KeepReadBack(const ReadBackResult& result);

    WindowOps& window_;
    DeviceLink& link_;
    ScreenCapture& screen_;
    SamplingState& setting_;
    Clock& clock_;
};

#pragma once
// "采集并显示" (F5): what "连接", "设置采样参数", "开始采样", "回传数据" and "刷新" do, one after the
// other, with the status polled between the start and the read-back. It runs in steps that the
// window's timer drives, so that the window keeps going while the analyzer samples and reads back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CaptureCommands.h"
#include "Clock.h"
#include "DeviceLink.h"
#include "SamplingControl.h"
#include "SamplingState.h"
#include "WaveformView.h"
#include "WindowOps.h"
#include "WindowTexts.h"

// The time a capture at this setting takes: 32768 periods at the rate the analyzer samples.
std::int64_t ExpectedSamplingMicros(const SamplingSetting& setting);
// How long to wait for a capture to end before giving up: the expected time, plus room for the
// trigger and the host.
std::int64_t SamplingWaitBoundMicros(std::int64_t expectedMicros);
// Chunks read back per step: a few milliseconds on the wire, so the window paints and sees Esc in between.
inline constexpr int READBACK_CHUNKS_PER_STEP = 8;

class OneStepCapture {
public:
    OneStepCapture(WindowOps& window, DeviceLink& link, SamplingControl& sampling, CaptureCommands& capture,
                   WaveformView& view, SamplingState& setting, Clock& clock);

    // F5: connects, sends the setting and starts. Returns the milliseconds until Step() is due, or
    // nullopt when it has ended already (no analyzer, a refused entry or setting).
    std::optional<int> Begin();
    // The next step: a status poll, or some chunks of the read-back. The same return as Begin().
    std::optional<int> Step();
    // Esc: the wait ends at once; a read-back already begun ends at the next step with its closing request.
    void Stop();
    // After an exception escaped a step: ends without another request.
    void Abandon();
    bool Running() const { return phase_ != Phase::Idle; }

    // With true as it begins and false as it ends: the window disables its other commands meanwhile.
    std::function<void(bool running)> onRunning;
    // After the read-back and before the redraw: what the window does after every read-back
    // (the history, the other windows).
    std::function<void()> onReadBack;
    // Each step as it begins and how the run ended, in a line for the windows that follow it.
    std::function<void(const std::string& step)> onStep;

private:
    enum class Phase { Idle, Starting, Waiting, ReadingBack };

    std::optional<int> Poll();
    std::optional<int> ReadSomeChunks();
    std::optional<int> End(const char* step = STEP_NOT_DONE);
    void Say(const std::string& step);

    WindowOps& window_;
    DeviceLink& link_;
    SamplingControl& sampling_;
    CaptureCommands& capture_;
    WaveformView& view_;
    SamplingState& setting_;
    Clock& clock_;

    Phase phase_ = Phase::Idle;
    std::int64_t startedAt_ = 0;
    std::int64_t expectedMicros_ = 0;
    bool leftIdle_ = false;
    int failedPolls_ = 0;
    int chunksDone_ = 0;
    bool stopRequested_ = false;
    std::unique_ptr<AnalyzerSession::ReadBackRun> readBack_;
};

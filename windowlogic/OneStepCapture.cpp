/*
 * Runs F5 as a state machine that the window's timer drives. Begin connects, checks the setting
 * and starts sampling; each Step then either polls the status or reads a few chunks back. Every
 * call returns the delay until the next Step, or nullopt once End has set the phase back to Idle.
 * The expected sampling time sets both the poll interval and the give-up bound.
 */
#include "OneStepCapture.h"

#include <algorithm>

#include "WindowTexts.h"

namespace {
// Status polls: often enough to read back soon after the end, rarely enough for long captures.
constexpr std::int64_t MIN_POLL_INTERVAL_MS = 10;
constexpr std::int64_t MAX_POLL_INTERVAL_MS = 200;
constexpr std::int64_t POLLS_PER_CAPTURE = 50;
// The trigger and the host's own delays.
constexpr std::int64_t WAIT_MARGIN_MICROS = 1'000'000;
}  // namespace

std::int64_t ExpectedSamplingMicros(const SamplingSetting& setting)
{
    // Uses the analyzer's real period when a time base was chosen, and the operator's entry
    // otherwise.
    const double periodUs = setting.timeBase ? RealPeriodUs(*setting.timeBase) : setting.operatorPeriodUs;
    return static_cast<std::int64_t>(periodUs * SAMPLE_COUNT);
}

std::int64_t SamplingWaitBoundMicros(std::int64_t expectedMicros)
{
    // Adds a quarter plus one second: an expected 1,000,000 µs gives up after 2,250,000 µs.
    return expectedMicros + expectedMicros / 4 + WAIT_MARGIN_MICROS;
}

OneStepCapture::OneStepCapture(WindowOps& window, DeviceLink& link, SamplingControl& sampling,
                               CaptureCommands& capture, WaveformView& view, SamplingState& setting, Clock& clock)
    : window_(window), link_(link), sampling_(sampling), capture_(capture), view_(view), setting_(setting),
      clock_(clock)
{
}

std::optional<int> OneStepCapture::Begin()
{
    if (Running())
        return std::nullopt;
    // Running from here: the boxes below let the window's events in.
    phase_ = Phase::Starting;
    stopRequested_ = false;
    if (onRunning)
        onRunning(true);

    if (!link_.Connected())
        link_.Connect();
    // Connected is checked again after the setting is sent, because that request may find the
    // analyzer gone.
    if (!link_.Connected() || !sampling_.EnsureSetting() || !link_.Connected())
        return End();

    capture_.Start();
    startedAt_ = clock_.NowMicros();
    expectedMicros_ = ExpectedSamplingMicros(setting_.SettingOfCapture());
    leftIdle_ = false;
    failedPolls_ = 0;
    // The bar follows the expected sampling time, in milliseconds, then the read-back.
    window_.SetProgressMax(static_cast<int>(std::max<std::int64_t>(expectedMicros_ / 1000, 1)));
    window_.SetProgressPosition(0);
    phase_ = Phase::Waiting;
    Say(StepSamplingText(expectedMicros_));
    return 0;
}

std::optional<int> OneStepCapture::Step()
{
    switch (phase_) {
    case Phase::Waiting:
        return Poll();
    case Phase::ReadingBack:
        return ReadSomeChunks();
    case Phase::Idle:
    case Phase::Starting:
        break;
    }
    return std::nullopt;
}

std::optional<int> OneStepCapture::Poll()
{
    const StatusResult status = link_.Session().Status();
    // Gone from the bus: the link has said so.
    if (!link_.Connected())
        return End();
    const std::int64_t elapsed = clock_.NowMicros() - startedAt_;
    window_.SetProgressPosition(static_cast<int>(std::min(elapsed, expectedMicros_) / 1000));
    const bool pastBound = elapsed >= SamplingWaitBoundMicros(expectedMicros_);
    if (status.Busy()) {
        // An analyzer that stops answering is what "状态回报" says it is, however long it took.
        if (++failedPolls_ >= STATUS_POLL_FAILURES_IN_ROW || pastBound) {
            window_.ShowMessage(MSG_BUSY, CAPTION_ERROR);
            return End();
        }
    } else {
        failedPolls_ = 0;
        // The end counts only after the analyzer has been seen out of idle, so an idle answer
        // before sampling begins is not taken for a finished capture.
        if (*status.state != STATE_IDLE) {
            leftIdle_ = true;
        } else if (leftIdle_) {
            phase_ = Phase::ReadingBack;
            // The callback hands Stop's flag to the read-back run.
            readBack_ = capture_.StartReadBack([this] { return stopRequested_; });
            chunksDone_ = 0;
            Say(StepReadingBackText(0, READ_CHUNK_COUNT));
            return 0;
        }
    }
    if (pastBound) {
        window_.AppendLog(LOG_CAPTURE_NOT_FINISHED);
        return End();
    }
    // One fiftieth of the expected time, clamped to the limits: an expected 1,000 ms polls every
    // 20 ms, and an expected 100 ms polls every 10 ms.
    return static_cast<int>(std::clamp(expectedMicros_ / 1000 / POLLS_PER_CAPTURE, MIN_POLL_INTERVAL_MS,
                                       MAX_POLL_INTERVAL_MS));
}

std::optional<int> OneStepCapture::ReadSomeChunks()
{
    // Continue returns false while chunks remain; the count is capped at READ_CHUNK_COUNT for the
    // last step.
    if (!readBack_->Continue(READBACK_CHUNKS_PER_STEP)) {
        chunksDone_ = std::min(chunksDone_ + READBACK_CHUNKS_PER_STEP, READ_CHUNK_COUNT);
        Say(StepReadingBackText(chunksDone_, READ_CHUNK_COUNT));
        return 0;
    }
    readBack_.reset();
    // As "回传数据" ends and "刷新" then draws.
    if (onReadBack)
        onReadBack();
    view_.Redraw();
    if (stopRequested_)
        window_.AppendLog(LOG_CAPTURE_AND_SHOW_STOPPED);
    return End(stopRequested_ ? STEP_STOPPED : STEP_SHOWN);
}

void OneStepCapture::Stop()
{
    if (phase_ == Phase::Waiting) {
        window_.AppendLog(LOG_CAPTURE_AND_SHOW_STOPPED);
        End(STEP_STOPPED);
    } else if (phase_ == Phase::ReadingBack) {
        stopRequested_ = true;
    }
}

void OneStepCapture::Abandon()
{
    if (Running())
        End();
}

std::optional<int> OneStepCapture::End(const char* step)
{
    // Idle is set before onRunning(false), so the window already sees Running() as false; any
    // unfinished read-back is released.
    phase_ = Phase::Idle;
    readBack_.reset();
    if (onRunning)
        onRunning(false);
    Say(step);
    return std::nullopt;
}

void OneStepCapture::Say(const std::string& step)
{
    if (onStep)
        onStep(step);
}

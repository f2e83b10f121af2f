#pragma once
// A model of the analyzer's firmware: answers every request of the command set the
// way the device does, keeps a capture memory of realistic signals, records every
// request it receives, and can be told to misbehave. The same model serves the unit
// tests (through the in-process USB bus), the end-to-end tests and the no-hardware run
// (through umockdev under the real libusb).
//
// The firmware's life, computed from the clock whenever a request arrives:
//   idle (0) --REQ_START--> armed, waiting for the trigger (4) for the trigger delay
//   --> sampling (5) for 32768 sample periods --> idle (0).
//   The first REQ_READ_CHUNK enters returning data (2), REQ_READ_DONE leaves it.
// A new time base applies from the next REQ_START on: the timer is loaded when a capture is armed.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "Capture.h"
#include "Clock.h"

struct WireRequest {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
    // What the analyzer answered: the data-stage byte count, or a negative errno.
    int result = 0;
};

// Reply to one request, chosen by a test instead of the firmware's own.
struct InjectedReply {
    // Negative errno (-ETIMEDOUT, -ENODEV, -EPIPE) or a byte count to return.
    int result = 0;
    // When true the firmware's data is served (cut to result bytes); otherwise nothing is written.
    bool withData = true;
    // When not empty, served instead of the firmware's data (still cut to result bytes and wLength).
    std::vector<std::uint8_t> bytes{};
};

class EmulatedAnalyzer {
public:
    // Firmware version reported in byte 3 of the status reply.
    static constexpr std::uint8_t FIRMWARE_VERSION = 0x01;
    static constexpr std::int64_t DEFAULT_TRIGGER_DELAY_MICROS = 50'000;
    static constexpr std::int64_t DEFAULT_MEMTEST_MICROS = 300'000;

    // The clock drives the trigger wait, the capture's duration and the memory test.
    explicit EmulatedAnalyzer(Clock& clock);

    // Serves one control transfer. Returns the number of data-stage bytes written
    // to data (at most wLength), or a negative errno.
    int HandleControl(std::uint8_t bmRequestType, std::uint8_t bRequest, std::uint16_t wValue,
                      std::uint16_t wIndex, std::uint8_t* data, std::uint16_t wLength);

    // Every request received, with what was answered, in order (cleared by ClearRequests;
    // the request numbering of the fault injection is not reset by it).
    const std::vector<WireRequest>& Requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }
    // Requests received over the analyzer's whole life; the next one gets this number.
    std::size_t RequestCount() const { return requestCount_; }

    // --- the firmware's state, for tests ---
    // The device state as REQ_STATUS would report it now (STATE_IDLE, ..._ARMED, ...).
    std::uint8_t State();
    std::uint8_t PrescalerCode() const { return prescaler_; }
    std::uint8_t TimerCount() const { return timerCount_; }
    // Sampling period of the set time base: (TimerCount + 1) * divider / 6 µs.
    double SamplePeriodUs() const;
    // Capture memory as of the last request (or State() call) that brought the capture up to the clock.
    const SampleArray& Memory() const { return memory_; }
    void SetMemory(const SampleArray& memory) { memory_ = memory; }
    // Position of the read pointer in capture memory (bytes served since the last reset).
    std::size_t ReadPointer() const { return readPointer_; }
    bool MemtestRunning() const { return memtestStartMicros_.has_value(); }

    // The 32768 samples a capture takes at this time base (timer count and prescaler code;
    // an unknown code gives divider 1). Sample 0 is taken at the trigger.
    static SampleArray Signals(std::uint8_t prescalerCode, std::uint8_t timerCount);

    // --- a signal that varies between captures, for test benches ---
    // Every n-th capture (counting the REQ_STARTs from 1; 0: none, the default) carries a mark that
    // no other capture holds: D6 and D7 low together for MARK_SAMPLES samples from MARK_AT on (the
    // pattern "D6=fall,D7=0" matches at MARK_AT). Outside the marks, at every time base of prescaler
    // code 1 (periods up to 42.67 us), D6 never falls while D7 is low; slower time bases alias the
    // buses into any combination, the mark's too.
    static constexpr std::size_t MARK_AT = 1000;
    static constexpr std::size_t MARK_SAMPLES = 16;
    void SetMarkEvery(int n) { markEvery_ = n; }
    // Puts the mark into a capture's samples.
    static void Mark(SampleArray& samples);

    // --- timing of the firmware ---
    void SetTriggerDelayMicros(std::int64_t micros) { triggerDelayMicros_ = micros; }
    void SetMemtestDurationMicros(std::int64_t micros) { memtestMicros_ = micros; }

    // --- fault injection; request numbers count from 0 over the whole life ---
    // Answer request n with the given reply instead of the firmware's. The firmware still
    // processes the request: the reply was lost or cut on its way to the host.
    void InjectReply(std::size_t n, InjectedReply reply);
    // The next requests with this code are answered with these replies, one each, in order;
    // after them the firmware answers again. InjectReply of a request takes precedence.
    void ScriptReplies(std::uint8_t bRequest, std::vector<InjectedReply> replies);
    // Shorthand for ScriptReplies with byte counts: e.g. (REQ_SET_TIMEBASE, {4, 1}).
    void ScriptReplyCounts(std::uint8_t bRequest, const std::vector<int>& counts);
    // From request n on, every request fails with -ENODEV (the analyzer was pulled out).
    void UnplugAt(std::size_t n);
    // Plugged in again after UnplugAt: the firmware answers again.
    void PlugBackIn() { unplugAt_.reset(); }
    // The memory test never reports completion.
    void SetMemtestNeverFinishes(bool never) { memtestNeverFinishes_ = never; }

private:
    enum class Phase { Idle, Capturing, ReturningData };

    // Brings the capture up to the clock: the trigger, samples taken so far, the end.
    void Advance();
    // Serves a request the firmware knows; returns the reply length (before cutting to wLength).
    int Serve(std::uint8_t bRequest, std::uint16_t wValue, std::uint8_t* reply, std::uint16_t wLength);
    void StopCapture();

    Clock& clock_;
    std::vector<WireRequest> requests_;
    std::size_t requestCount_ = 0;
    SampleArray memory_{};
    std::uint8_t prescaler_ = 1;
    std::uint8_t timerCount_ = 3;
    std::int64_t triggerDelayMicros_ = DEFAULT_TRIGGER_DELAY_MICROS;
    std::int64_t memtestMicros_ = DEFAULT_MEMTEST_MICROS;
    bool memtestNeverFinishes_ = false;
    int markEvery_ = 0;
    int starts_ = 0;

    Phase phase_ = Phase::Idle;
    // The running capture: when it was armed, its period in base ticks (1/6 µs), its samples,
    // and how many of them are in memory already.
    std::int64_t armedAtMicros_ = 0;
    std::int64_t periodTicks_ = 0;
    SampleArray capture_{};
    std::size_t samplesTaken_ = 0;
    std::size_t readPointer_ = 0;
    std::optional<std::int64_t> memtestStartMicros_;

    std::map<std::size_t, InjectedReply> injected_;
    std::map<std::uint8_t, std::deque<InjectedReply>> scripted_;
    std::optional<std::size_t> unplugAt_;
};

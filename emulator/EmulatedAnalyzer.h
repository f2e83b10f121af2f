#pragma once
// A model of the analyzer's firmware: answers every request of the command set the
// way the device does, keeps a capture memory of realistic signals, records every
// request it receives, and can be told to misbehave. The same model serves the unit
// tests (through the in-process USB bus), the end-to-end tests and the no-hardware run
// (through umockdev under the real libusb).
#include <array>
#include <cstdint>
#include <vector>

#include "shared/CaptureState.h"
#include "shared/Clock.h"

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
};

class EmulatedAnalyzer {
public:
    // The clock drives the trigger wait, the capture's duration and the memory test.
    explicit EmulatedAnalyzer(Clock& clock);

    // Serves one control transfer. Returns the number of data-stage bytes written
    // to data (at most wLength), or a negative errno.
    int HandleControl(std::uint8_t bmRequestType, std::uint8_t bRequest, std::uint16_t wValue,
                      std::uint16_t wIndex, std::uint8_t* data, std::uint16_t wLength);

    const std::vector<WireRequest>& Requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }

    // --- the firmware's state, for tests ---
    std::uint8_t State();
    std::uint8_t PrescalerCode() const { return prescaler_; }
    std::uint8_t TimerCount() const { return timerCount_; }
    double SamplePeriodUs() const;
    const SampleArray& Memory() const { return memory_; }
    void SetMemory(const SampleArray& memory) { memory_ = memory; }

    // --- timing of the firmware ---
    void SetTriggerDelayMicros(std::int64_t micros) { triggerDelayMicros_ = micros; }
    void SetMemtestDurationMicros(std::int64_t micros) { memtestMicros_ = micros; }

    // --- fault injection; request numbers count from 0 over the whole life ---
    // Answer request n with the given reply instead of the firmware's.
    void InjectReply(std::size_t n, InjectedReply reply);
    // From request n on, every request fails with -ENODEV (the analyzer was pulled out).
    void UnplugAt(std::size_t n);
    // The memory test never reports completion.
    void SetMemtestNeverFinishes(bool never) { memtestNeverFinishes_ = never; }

private:
    // (the firmware's private state)
    Clock& clock_;
    std::vector<WireRequest> requests_;
    SampleArray memory_{};
    std::uint8_t prescaler_ = 1;
    std::uint8_t timerCount_ = 3;
    std::int64_t triggerDelayMicros_ = 0;
    std::int64_t memtestMicros_ = 0;
    bool memtestNeverFinishes_ = false;
};

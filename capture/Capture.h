#pragma once
// One capture as a value: the samples and everything needed to read them later, apart
// from the window that shows it and the analyzer it came from.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TimeBase.h"

inline constexpr int SAMPLE_COUNT = 32768;
inline constexpr int CHANNEL_COUNT = 8;
// The operator's period when the program starts, in microseconds.
inline constexpr double INITIAL_PERIOD_US = 0.66;

using SampleArray = std::array<std::uint8_t, SAMPLE_COUNT>;
using ChannelNames = std::array<std::string, CHANNEL_COUNT>;

// A chunk of the read-back that did not arrive whole.
struct ChunkFailure {
    int chunk = 0;     // 0-based index in the read-back
    int received = 0;  // bytes that arrived; 0 when the transfer failed or was not asked for
    int expected = 0;  // bytes asked for
    int error = 0;     // libusb's (negative) error code, 0 for a short reply

    friend bool operator==(const ChunkFailure&, const ChunkFailure&) = default;
};

// The period a capture was sampled at, as the operator set it and as the analyzer took it.
struct SamplingSetting {
    double operatorPeriodUs = INITIAL_PERIOD_US;
    // The time base the analyzer accepted; nullopt when none was accepted in this run.
    std::optional<TimeBase> timeBase;

    friend bool operator==(const SamplingSetting&, const SamplingSetting&) = default;
};

// "D1" .. "D8".
std::string DefaultChannelName(int channel);
ChannelNames DefaultChannelNames();

struct Capture {
    // Sample i is byte i; bit n is the level of channel D(n+1).
    SampleArray samples{};
    // The capture's own samples: a read-back holds all SAMPLE_COUNT; a shorter file opened in the
    // window holds fewer, and the rest of `samples` repeats its last one only for display.
    int sampleCount = SAMPLE_COUNT;
    SamplingSetting sampling;
    // Never empty: an unnamed channel is "D1" .. "D8".
    ChannelNames channelNames = DefaultChannelNames();
    // When it was read back; nullopt for the empty capture at start.
    std::optional<std::chrono::system_clock::time_point> readBackAt;
    // Chunks of the read-back that failed or came short, in chunk order.
    std::vector<ChunkFailure> failedChunks;

    // The period the analyzer sampled at: from the time base when known, the operator's otherwise.
    double RealPeriodUs() const;
    double SampleRateHz() const { return 1e6 / RealPeriodUs(); }
    bool Complete() const { return failedChunks.empty(); }

    friend bool operator==(const Capture&, const Capture&) = default;
};

#pragma once
// What every capture is made of, whatever its length: the analyzer's read-back size and channels,
// the names of channels 1-8, the sampling setting a capture was taken at, the chunks of a read-back
// that failed. The capture itself, at any length and width, is LogicData (LogicData.h).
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


#pragma once
// Finding a pattern over the eight channels: each channel low, high or either, and at most one
// channel with a rising or falling edge, which is a change from the sample before to this one.
// The search walks the channels' bit planes 64 samples at a time.
//
// It does not wrap: past the last match it finds nothing, and the caller says so.
#include <array>
#include <cstdint>
#include <optional>

#include "CaptureSummary.h"

enum class PinCondition : std::uint8_t { Any, Low, High, Rising, Falling };

struct SamplePattern {
    // D1 .. D8; all "either" by default, which every sample matches.
    std::array<PinCondition, CHANNEL_COUNT> pins{};

    // Sets a channel's condition; an edge on it takes the edge off any other channel, which
    // then may be either.
    void Set(int channel, PinCondition condition);
    // The channel with an edge, -1 when none.
    int EdgeChannel() const;
    friend bool operator==(const SamplePattern&, const SamplePattern&) = default;
};

// The first sample after `from` that matches, and the last one before it; `from` may lie outside
// the capture (-1 to search from its first sample, SampleCount() from its last).
std::optional<int> NextMatch(const CaptureSummary& summary, const SamplePattern& pattern, int from);
std::optional<int> PreviousMatch(const CaptureSummary& summary, const SamplePattern& pattern, int from);

#pragma once
// Finding a pattern over the channels (eight, or up to 64 of a wider recording): each channel low,
// high or either, and at most one channel with a rising or falling edge, which is a change from
// the sample before to this one. The search walks the bit planes of the channels the pattern
// names, 64 samples at a time.
//
// It does not wrap: past the last match it finds nothing, and the caller says so.
#include <array>
#include <cstdint>
#include <optional>

#include "CaptureSummary.h"
#include "ChannelGroups.h"
#include "LogicData.h"

enum class PinCondition : std::uint8_t { Any, Low, High, Rising, Falling };

struct SamplePattern {
    // D1 .. D64; all "either" by default, which every sample matches.
    std::array<PinCondition, MAX_LOGIC_CHANNELS> pins{};

    // Sets a channel's condition; an edge on it takes the edge off any other channel, which
    // then may be either.
    void Set(int channel, PinCondition condition);
    // The channel with an edge, -1 when none.
    int EdgeChannel() const;
    friend bool operator==(const SamplePattern&, const SamplePattern&) = default;
};

// The first sample after `from` that matches, and the last one before it; `from` may lie outside
// the capture (-1 to search from its first sample, SampleCount() from its last). One summary
// answers for D1 .. D8, the groups for their channels; a condition on a channel they do not hold
// matches nothing.
std::optional<int> NextMatch(const CaptureSummary& summary, const SamplePattern& pattern, int from);
std::optional<int> PreviousMatch(const CaptureSummary& summary, const SamplePattern& pattern, int from);
std::optional<int> NextMatch(const ChannelGroups& groups, const SamplePattern& pattern, int from);
std::optional<int> PreviousMatch(const ChannelGroups& groups, const SamplePattern& pattern, int from);

// The first sample of a whole recording (every channel group of it) that matches; none when no
// sample does. A recording of more than 2^31 - 1 samples is searched in its first 2^31 - 1.
std::optional<int> FirstMatchIn(const LogicData& recording, const SamplePattern& pattern);

// Whether one sample holds the pattern, from its unit and the unit before it (nullptr for the
// first sample, which has no edge), for a reader that sees the samples one by one. A condition on
// a channel past channelCount holds nowhere, as in the search.
bool PatternHoldsAt(const SamplePattern& pattern, const std::uint8_t* unit, const std::uint8_t* before, int channelCount);

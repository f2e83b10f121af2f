#pragma once
// Measurements of one channel over a range of samples, and the edge search. Counts are in
// samples; the capture's real sampling period turns them into times (MeasureText.h).
//
// An edge at sample i means sample i differs from sample i-1. Over the samples from first up
// to end, the edges counted are those at first+1 .. end-1, between two samples of the range,
// and a pulse counts only when both its edges lie in the range.
#include <array>
#include <optional>
#include <vector>

#include "CaptureSummary.h"
#include "ChannelGroups.h"

struct ChannelMeasurement {
    int risingEdges = 0;
    int fallingEdges = 0;
    // The mean distance between rising edges (first to last, over their count less one); needs two.
    std::optional<double> meanPeriodSamples;
    // The share of high samples, 0 to 1: over the whole periods from the first to the last rising
    // edge when there are two, over the whole range otherwise; none for an empty range.
    std::optional<double> dutyCycle;
    std::optional<int> shortestHighSamples;
    std::optional<int> shortestLowSamples;

    friend bool operator==(const ChannelMeasurement&, const ChannelMeasurement&) = default;
};

using ChannelMeasurements = std::array<ChannelMeasurement, CHANNEL_COUNT>;

// Channel 0 to 7 of one summary, or any of a wider recording's groups; the range is clamped to
// the capture.
ChannelMeasurement MeasureChannel(const CaptureSummary& summary, int channel, int first, int end);
ChannelMeasurement MeasureChannel(const ChannelGroups& groups, int channel, int first, int end);
ChannelMeasurements MeasureChannels(const CaptureSummary& summary, int first, int end);
// One per channel of the groups, channel 1 first.
std::vector<ChannelMeasurement> MeasureChannels(const ChannelGroups& groups, int first, int end);

// The first edge after the sample `from` (at from+1 or later), and the last edge before it.
std::optional<int> NextEdge(const CaptureSummary& summary, int channel, int from);
std::optional<int> NextEdge(const ChannelGroups& groups, int channel, int from);
std::optional<int> PreviousEdge(const CaptureSummary& summary, int channel, int from);
std::optional<int> PreviousEdge(const ChannelGroups& groups, int channel, int from);
// The channel's edge nearest to `sample` (an edge at e: sample e differs from e-1), the later of
// two as near; nullopt when none lies within `radius` samples. A cursor placed near an edge snaps
// to it.
std::optional<int> NearestEdge(const ChannelGroups& groups, int channel, int sample, int radius);

// The span between two cursors.
struct CursorSpan {
    int samples = 0;          // |b - a|
    double deltaUs = 0;       // samples x period
    std::optional<double> inverseHz;  // 1 / Δt; none when the cursors meet
};
CursorSpan MeasureSpan(int a, int b, double periodUs);

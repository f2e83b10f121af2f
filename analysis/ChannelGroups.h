#pragma once
// The channels of a recording wider than eight, as the summaries of its groups of eight: group g
// holds channels 8g .. 8g+7 (0-based), as byte g of a recording's units does. The measurements,
// the edge search and the pattern search read any channel through it; a capture of eight channels
// is one group.
#include <cstdint>
#include <span>

#include "CaptureSummary.h"

struct ChannelGroups {
    // Each over the same samples; the first is channels 1 .. 8.
    std::span<const CaptureSummary* const> groups;
    // The channels there are: at most eight per group, fewer when the last group is not full.
    int channelCount = CHANNEL_COUNT;

    int SampleCount() const { return groups.empty() ? 0 : groups.front()->SampleCount(); }
    // Bit (i % 64) of word (i / 64) is the level of sample i; bits past the end are 0.
    std::span<const std::uint64_t> Plane(int channel) const
    {
        return groups[static_cast<std::size_t>(channel / CHANNEL_COUNT)]->Plane(channel % CHANNEL_COUNT);
    }
};

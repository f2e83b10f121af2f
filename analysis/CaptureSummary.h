#pragma once
// A summary of one group of eight channels of a capture, made once per capture (and again after
// the filter), so that any range of samples is answered in a few steps whatever its length, in
// little more memory than one bit per channel-sample:
//  - each channel's samples as a bit plane, which the measurements and the edge search walk
//    64 samples at a time, and which are the samples themselves (no byte copy is kept);
//  - the OR and AND of the sample bytes over aligned blocks of 64, 128, 256, ... samples, which
//    tell for all eight channels at once whether a channel is low, high or both within a range;
//    the partial blocks at the ends of a range are read from the planes under word masks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "LogicData.h"

// Bit n stands for channel D(n+1), as in a sample byte.
struct RangeLevels {
    std::uint8_t anyHigh = 0;  // channels high in at least one sample of the range
    std::uint8_t allHigh = 0;  // channels high in every sample of the range
};

enum class ColumnLevel : std::uint8_t { Low, High, Changes };

// What one channel (0 to 7) does within a range.
inline ColumnLevel LevelOf(RangeLevels levels, int channel)
{
    const unsigned bit = 1u << channel;
    if (levels.allHigh & bit)
        return ColumnLevel::High;
    return (levels.anyHigh & bit) ? ColumnLevel::Changes : ColumnLevel::Low;
}

class CaptureSummary {
public:
    CaptureSummary() = default;
    explicit CaptureSummary(std::span<const std::uint8_t> samples);
    // Channels 8*group+1 .. 8*group+8 of a recording (byte `group` of each of its units), read in
    // place, over `length` samples: a shorter recording repeats its last sample, as the main
    // window's picture does.
    CaptureSummary(const LogicData& recording, std::size_t group, std::size_t length);

    int SampleCount() const { return count_; }

    // Levels over the samples from first up to end (clamped to the capture); an empty range is all low.
    RangeLevels Levels(int first, int end) const;

    bool High(int channel, int sample) const
    {
        return (planes_[channel][static_cast<unsigned>(sample) / 64] >> (sample % 64)) & 1u;
    }
    std::uint8_t Sample(int sample) const;

    // Channel 0 to 7: bit (i % 64) of word (i / 64) is the level of sample i; bits past the end are 0.
    std::span<const std::uint64_t> Plane(int channel) const { return planes_[channel]; }

    // The memory the summary holds, for the benchmarks and tests that keep it small.
    std::size_t Bytes() const;

private:
    // Builds the summary of count_ samples; `block(first, n, scratch)` points at samples first ..
    // first+n-1, one byte each, in place or gathered into `scratch` (64 bytes).
    template <typename Block>
    void Build(Block&& block);
    // The levels of the samples of one word whose bits are set in mask (not 0).
    RangeLevels WordLevels(std::size_t word, std::uint64_t mask) const;

    int count_ = 0;
    std::array<std::vector<std::uint64_t>, CHANNEL_COUNT> planes_;
    // Level k holds one OR and one AND byte per aligned block of 2^k whole words (64 * 2^k
    // samples); a block reaching past the last whole word is left out, as no range asks for it.
    std::vector<std::vector<std::uint8_t>> anyHigh_;
    std::vector<std::vector<std::uint8_t>> allHigh_;
};

// How a range of samples falls onto pixel columns: column c shows the samples from FirstSample(c)
// up to EndSample(c), at least one, so a column never drops a sample and never shows none.
struct ColumnMap {
    int firstSample = 0;
    int sampleCount = 0;
    int columns = 1;

    int FirstSample(int column) const
    {
        return firstSample + static_cast<int>(std::int64_t{column} * sampleCount / columns);
    }
    int EndSample(int column) const
    {
        const int end = FirstSample(column + 1);
        const int first = FirstSample(column);
        return end > first ? end : first + 1;
    }
    // The first column that shows a sample; -1 before the range, `columns` after it.
    int ColumnOf(int sample) const
    {
        const std::int64_t offset = sample - firstSample;
        if (offset < 0)
            return -1;
        if (offset >= sampleCount)
            return columns;
        // The first column that starts at or after the sample; the one before it when that starts later.
        const auto c = static_cast<int>((offset * columns + sampleCount - 1) / sampleCount);
        return FirstSample(c) == sample ? c : c - 1;
    }
};

// The levels of every column, all eight channels at once.
void ColumnLevels(const CaptureSummary& summary, const ColumnMap& map, std::vector<RangeLevels>& out);

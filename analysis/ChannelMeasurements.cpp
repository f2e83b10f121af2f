#include "ChannelMeasurements.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SharedWork.h"

namespace {

// Bits at and above `from` within a word (from 0 to 64).
std::uint64_t BitsFrom(int from) { return from >= 64 ? 0 : ~std::uint64_t{0} << from; }
// Bits below `to` within a word (to 0 to 64).
std::uint64_t BitsBelow(int to) { return to >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1; }

// Edge bits of word w: bit i set where sample 64w+i differs from the sample before it.
std::uint64_t EdgeWord(std::span<const std::uint64_t> plane, std::size_t w)
{
    const std::uint64_t before = (plane[w] << 1) | (w > 0 ? plane[w - 1] >> 63 : 0);
    return (plane[w] ^ before) & (w > 0 ? ~std::uint64_t{0} : ~std::uint64_t{1});
}

// The set bits of a word. std::popcount is a call into libgcc per word where the instruction is
// not in the baseline; this stays inline, and a long capture counts millions of words.
int BitCount(std::uint64_t v)
{
    v -= (v >> 1) & 0x5555555555555555ULL;
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

// High samples from first up to end.
int CountHigh(std::span<const std::uint64_t> plane, int first, int end)
{
    if (first >= end)
        return 0;
    const int firstWord = first / 64;
    const int lastWord = (end - 1) / 64;
    int count = 0;
    for (int w = firstWord; w <= lastWord; ++w) {
        std::uint64_t bits = plane[w];
        if (w == firstWord)
            bits &= BitsFrom(first % 64);
        if (w == lastWord)
            bits &= BitsBelow(end - 64 * w);
        count += BitCount(bits);
    }
    return count;
}

// Above this many edges in a range, pulses may be short and a search over pulse lengths, all
// positions at once, beats visiting every edge.
constexpr int MANY_EDGES = 4096;
// What visiting one edge costs against looking at one word for one pulse length.
constexpr int EDGE_VISIT_COST = 2;

// The shortest run that starts at an edge of `starts` and ends at the next edge, which is one
// of `ends`: the smallest L with a start at i and an end at i+L, for L up to `longest` (below 64).
// starts(w) and ends(w) give the edge words 0 .. words-1.
template <typename Starts, typename Ends>
std::optional<int> ShortestRunByLength(Starts starts, Ends ends, int words, int longest)
{
    for (int length = 1; length <= longest; ++length)
        for (int w = 0; w < words; ++w) {
            const std::uint64_t next = w + 1 < words ? ends(w + 1) << (64 - length) : 0;
            if (starts(w) & ((ends(w) >> length) | next))
                return length;
        }
    return std::nullopt;
}

// One channel's samples: its bit plane and how many samples it holds.
struct Channel {
    std::span<const std::uint64_t> plane;
    int sampleCount = 0;
};

ChannelMeasurement Measure(Channel channel, int first, int end)
{
    const int sampleCount = channel.sampleCount;
    first = std::max(first, 0);
    end = std::min(end, sampleCount);
    ChannelMeasurement m;
    if (first >= end)
        return m;
    const std::span<const std::uint64_t> plane = channel.plane;

    // Rising and falling edges at first+1 .. end-1, word by word from the range's first word;
    // worked out from the plane each time they are needed (a few operations a word), not kept:
    // kept, they took two fresh words a word of every channel, which a long capture paid for in
    // page faults.
    const int firstWord = first / 64;
    const int lastWord = (end - 1) / 64;
    const int words = lastWord - firstWord + 1;
    const auto edgesAt = [&](int i) {
        const int w = firstWord + i;
        std::uint64_t edges = EdgeWord(plane, static_cast<std::size_t>(w));
        if (w == firstWord)
            edges &= BitsFrom(first + 1 - 64 * w);
        if (w == lastWord)
            edges &= BitsBelow(end - 64 * w);
        return edges;
    };
    const auto rising = [&](int i) { return edgesAt(i) & plane[static_cast<std::size_t>(firstWord + i)]; };
    const auto falling = [&](int i) { return edgesAt(i) & ~plane[static_cast<std::size_t>(firstWord + i)]; };
    int firstRise = -1;
    int lastRise = -1;
    for (int w = firstWord; w <= lastWord; ++w) {
        const std::uint64_t edges = edgesAt(w - firstWord);
        const std::uint64_t rises = edges & plane[w];
        m.risingEdges += BitCount(rises);
        m.fallingEdges += BitCount(edges & ~plane[w]);
        if (rises) {
            if (firstRise < 0)
                firstRise = 64 * w + std::countr_zero(rises);
            lastRise = 64 * w + 63 - std::countl_zero(rises);
        }
    }

    // Runs between neighbouring edges are whole pulses: high after a rise, low after a fall.
    // Each pulse length tried costs a pass over the words: lengths are tried only while that
    // costs less than visiting every edge, which finds any length.
    const int edges = m.risingEdges + m.fallingEdges;
    if (edges > MANY_EDGES) {
        const int longest = static_cast<int>(std::min<std::int64_t>(std::int64_t{EDGE_VISIT_COST} * edges / words, 63));
        m.shortestHighSamples = ShortestRunByLength(rising, falling, words, longest);
        m.shortestLowSamples = ShortestRunByLength(falling, rising, words, longest);
    }
    if (!m.shortestHighSamples || !m.shortestLowSamples) {
        int lastEdge = -1;
        bool highAfterLastEdge = false;
        int shortest[2] = {sampleCount + 1, sampleCount + 1};  // low, high
        for (int i = 0; i < words; ++i) {
            std::uint64_t edges = edgesAt(i);
            const std::uint64_t rises = edges & plane[static_cast<std::size_t>(firstWord + i)];
            while (edges) {
                const int bit = std::countr_zero(edges);
                const int at = 64 * (firstWord + i) + bit;
                if (lastEdge >= 0)
                    shortest[highAfterLastEdge] = std::min(shortest[highAfterLastEdge], at - lastEdge);
                lastEdge = at;
                highAfterLastEdge = (rises >> bit) & 1u;
                edges &= edges - 1;
            }
        }
        if (shortest[1] <= sampleCount)
            m.shortestHighSamples = shortest[1];
        if (shortest[0] <= sampleCount)
            m.shortestLowSamples = shortest[0];
    }

    if (m.risingEdges >= 2) {
        m.meanPeriodSamples = static_cast<double>(lastRise - firstRise) / (m.risingEdges - 1);
        m.dutyCycle = static_cast<double>(CountHigh(plane, firstRise, lastRise)) / (lastRise - firstRise);
    } else {
        m.dutyCycle = static_cast<double>(CountHigh(plane, first, end)) / (end - first);
    }
    return m;
}

std::optional<int> NextEdgeOf(Channel channel, int from)
{
    const int start = std::max(from + 1, 1);
    if (start >= channel.sampleCount)
        return std::nullopt;
    const std::span<const std::uint64_t> plane = channel.plane;
    for (std::size_t w = static_cast<std::size_t>(start / 64); w < plane.size(); ++w) {
        std::uint64_t edges = EdgeWord(plane, w);
        if (w == static_cast<std::size_t>(start / 64))
            edges &= BitsFrom(start % 64);
        if (w + 1 == plane.size())
            edges &= BitsBelow(channel.sampleCount - 64 * static_cast<int>(w));
        if (edges)
            return 64 * static_cast<int>(w) + std::countr_zero(edges);
    }
    return std::nullopt;
}

std::optional<int> PreviousEdgeOf(Channel channel, int from)
{
    const int last = std::min(from - 1, channel.sampleCount - 1);
    if (last < 1)
        return std::nullopt;
    const std::span<const std::uint64_t> plane = channel.plane;
    for (int w = last / 64; w >= 0; --w) {
        std::uint64_t edges = EdgeWord(plane, static_cast<std::size_t>(w));
        if (w == last / 64)
            edges &= BitsBelow(last % 64 + 1);
        if (edges)
            return 64 * w + 63 - std::countl_zero(edges);
    }
    return std::nullopt;
}

Channel ChannelOf(const CaptureSummary& summary, int channel) { return {summary.Plane(channel), summary.SampleCount()}; }
Channel ChannelOf(const ChannelGroups& groups, int channel) { return {groups.Plane(channel), groups.SampleCount()}; }

}  // namespace

ChannelMeasurement MeasureChannel(const CaptureSummary& summary, int channel, int first, int end)
{
    return Measure(ChannelOf(summary, channel), first, end);
}

ChannelMeasurement MeasureChannel(const ChannelGroups& groups, int channel, int first, int end)
{
    return Measure(ChannelOf(groups, channel), first, end);
}

ChannelMeasurements MeasureChannels(const CaptureSummary& summary, int first, int end)
{
    ChannelMeasurements all;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        all[c] = MeasureChannel(summary, c, first, end);
    return all;
}

std::vector<ChannelMeasurement> MeasureChannels(const ChannelGroups& groups, int first, int end)
{
    std::vector<ChannelMeasurement> all(static_cast<std::size_t>(groups.channelCount));
    // The channels of a long range shared between the cores: each is measured on its own.
    constexpr std::size_t FEWEST_SAMPLES = std::size_t{1} << 20;
    const std::size_t samples = static_cast<std::size_t>(std::max(end - first, 0));
    const std::size_t fewestChannels = std::max<std::size_t>(FEWEST_SAMPLES / std::max<std::size_t>(samples, 1), 1);
    ShareWork(all.size(), fewestChannels, [&](std::size_t from, std::size_t to) {
        for (std::size_t c = from; c < to; ++c)
            all[c] = MeasureChannel(groups, static_cast<int>(c), first, end);
    });
    return all;
}

std::optional<int> NextEdge(const CaptureSummary& summary, int channel, int from)
{
    return NextEdgeOf(ChannelOf(summary, channel), from);
}

std::optional<int> NextEdge(const ChannelGroups& groups, int channel, int from)
{
    return NextEdgeOf(ChannelOf(groups, channel), from);
}

std::optional<int> PreviousEdge(const CaptureSummary& summary, int channel, int from)
{
    return PreviousEdgeOf(ChannelOf(summary, channel), from);
}

std::optional<int> PreviousEdge(const ChannelGroups& groups, int channel, int from)
{
    return PreviousEdgeOf(ChannelOf(groups, channel), from);
}

std::optional<int> NearestEdge(const ChannelGroups& groups, int channel, int sample, int radius)
{
    const std::optional<int> after = NextEdge(groups, channel, sample - 1);
    const std::optional<int> before = PreviousEdge(groups, channel, sample);
    std::optional<int> nearest = after;
    if (before && (!after || sample - *before < *after - sample))
        nearest = before;
    if (nearest && std::abs(*nearest - sample) <= radius)
        return nearest;
    return std::nullopt;
}

CursorSpan MeasureSpan(int a, int b, double periodUs)
{
    CursorSpan span;
    span.samples = std::abs(b - a);
    span.deltaUs = span.samples * periodUs;
    if (span.deltaUs > 0)
        span.inverseHz = 1e6 / span.deltaUs;
    return span;
}

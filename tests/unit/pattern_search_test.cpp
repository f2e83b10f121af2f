// Finding a pattern over the channels: levels, don't-care and one edge, forwards and backwards,
// at the ends of the capture and across the 64-sample words the search walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PatternSearch.h"

namespace {

using P = PinCondition;
// One-letter names let each pattern row read as one condition per channel, D1 first.
constexpr P X = P::Any, L = P::Low, H = P::High, R = P::Rising, F = P::Falling;

// `count` samples of `fill`, with the bytes of `at` put in.
std::vector<std::uint8_t> Samples(int count, std::uint8_t fill, std::vector<std::pair<int, std::uint8_t>> at = {})
{
    // Every sample starts as fill, and each listed index is then overwritten. The indices must lie
    // in 0..count-1.
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(count), fill);
    for (auto [i, byte] : at)
        samples[static_cast<std::size_t>(i)] = byte;
    return samples;
}

// D1 first; the channels past D8 are don't-care.
SamplePattern Pattern(std::array<P, CHANNEL_COUNT> pins)
{
    SamplePattern p;
    // Only the CHANNEL_COUNT given conditions are copied; the rest of p.pins keeps its default.
    std::ranges::copy(pins, p.pins.begin());
    return p;
}

// What a sample-by-sample look finds.
bool Matches(const std::vector<std::uint8_t>& s, const SamplePattern& p, int i)
{
    // Each channel's condition is checked against bit c of the sample, and the first one that
    // fails rejects the sample. The result is the reference that NextMatch and PreviousMatch must
    // agree with.
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        const bool now = (s[i] >> c) & 1;
        // The i > 0 guard keeps s[i - 1] in range. Sample 0 has no earlier level, so no edge can
        // match there.
        const bool before = i > 0 && ((s[i - 1] >> c) & 1);
        switch (p.pins[c]) {
        case P::Any:
            break;
        case P::Low:
            if (now)
                return false;
            break;
        case P::High:
            if (!now)
                return false;
            break;
        case P::Rising:
            // A rising edge needs a sample before it that was low, and the current sample high. A
            // channel high from sample 0 therefore never rises at 0.
            if (i == 0 || !now || before)
                return false;
            break;
        case P::Falling:
            if (i == 0 || now || !before)
                return false;
            break;
        }
    }
    return true;
}

}  // namespace

TEST(PatternSearch, FindsTheNextAndPreviousMatch)
{
    // from is exclusive on both sides: next is the first match after it, previous the last match
    // before it. With 130 samples the search covers two full 64-sample words and two samples of a
    // third; the rows check that the bits past sample 129 never match. In the 0x5A rows,
    // H,L,H,L,L,H,L,H on D1..D8 asks for bits 10100101, the value put at 127 and 128, the last
    // sample of one word and the first of the next.
    const struct Row {
        std::vector<std::uint8_t> samples;
        SamplePattern pattern;
        int from;
        std::optional<int> next, previous;
        const char* what;
    } rows[] = {
        {Samples(130, 0x00), {}, -1, 0, std::nullopt, "don't-care everywhere: the first sample"},
        {Samples(130, 0x00), {}, 63, 64, 62, "don't-care everywhere: the neighbours"},
        {Samples(130, 0x00), {}, 129, std::nullopt, 128, "nothing after the last sample: no wrap"},
        {Samples(130, 0x00), {}, 130, std::nullopt, 129, "from past the end backwards: the last sample"},
        {Samples(130, 0x00, {{0, 0x01}}), Pattern({H, X, X, X, X, X, X, X}), -1, 0, std::nullopt, "a match at the first sample"},
        {Samples(130, 0x00, {{0, 0x01}}), Pattern({H, X, X, X, X, X, X, X}), 130, std::nullopt, 0, "found backwards from the end"},
        {Samples(130, 0x00, {{129, 0x04}}), Pattern({X, X, H, X, X, X, X, X}), -1, 129, std::nullopt, "a match at the last sample"},
        {Samples(130, 0x00, {{129, 0x04}}), Pattern({X, X, H, X, X, X, X, X}), 129, std::nullopt, std::nullopt,
         "at the last sample itself: neither after nor before it"},
        {Samples(130, 0x80), Pattern({X, X, X, X, X, X, X, L}), -1, std::nullopt, std::nullopt,
         "a low level never matches past the last sample"},
        {Samples(130, 0x00, {{64, 0x01}, {65, 0x01}}), Pattern({R, X, X, X, X, X, X, X}), -1, 64, std::nullopt,
         "a rising edge on bit 0 at a word's first sample"},
        {Samples(130, 0x80, {{1, 0x00}, {2, 0x00}, {100, 0x00}}), Pattern({X, X, X, X, X, X, X, F}), 50, 100, 1,
         "a falling edge on bit 7, after and before"},
        {Samples(130, 0x01), Pattern({R, X, X, X, X, X, X, X}), -1, std::nullopt, std::nullopt,
         "high from the first sample: the first sample is no edge"},
        {Samples(130, 0x00, {{0, 0x80}}), Pattern({X, X, X, X, X, X, X, F}), -1, 1, std::nullopt,
         "a fall right after the first sample"},
        {Samples(200, 0x00, {{10, 0x01}, {70, 0x03}, {71, 0x03}, {150, 0x03}}), Pattern({R, H, X, X, X, X, X, X}), 10, 70,
         std::nullopt, "an edge with a level: only where both hold"},
        {Samples(200, 0x00, {{10, 0x01}, {70, 0x03}, {71, 0x03}, {150, 0x03}}), Pattern({R, H, X, X, X, X, X, X}), 150,
         std::nullopt, 70, "the match at `from` is not found again"},
        {Samples(200, 0x5A, {{127, 0xA5}, {128, 0xA5}}), Pattern({H, L, H, L, L, H, L, H}), -1, 127, std::nullopt,
         "all eight levels, across a word's end"},
        {Samples(200, 0x5A), Pattern({H, L, H, L, L, H, L, H}), -1, std::nullopt, std::nullopt, "none: not found"},
    };
    for (const Row& r : rows) {
        // Both searches read the capture only through this summary.
        const CaptureSummary summary(r.samples);
        EXPECT_EQ(NextMatch(summary, r.pattern, r.from), r.next) << r.what;
        EXPECT_EQ(PreviousMatch(summary, r.pattern, r.from), r.previous) << r.what;
    }
}

TEST(PatternSearch, AgreesWithASampleBySampleLookOnRandomCaptures)
{
    // A fixed seed makes a failing round repeat with the same samples.
    std::mt19937 rng(24);
    for (int round = 0; round < 200; ++round) {
        // Few channels change, so that patterns of several levels still match now and then.
        std::vector<std::uint8_t> samples(static_cast<std::size_t>(1 + rng() % 300));
        // Starts from a random level, then each sample flips one random bit with a one-in-four
        // chance, so long steady stretches stay.
        std::uint8_t level = static_cast<std::uint8_t>(rng());
        for (auto& s : samples) {
            if (rng() % 4 == 0)
                level ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            s = level;
        }
        const CaptureSummary summary(samples);
        SamplePattern pattern;
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            pattern.Set(c, rng() % 3 == 0 ? static_cast<P>(rng() % 5) : X);
        const int count = static_cast<int>(samples.size());
        // from runs from -1 to count, so next can find sample 0 and previous can find the last
        // sample.
        for (int from = -1; from <= count; ++from) {
            std::optional<int> next, previous;
            for (int i = from + 1; i < count && !next; ++i)
                if (Matches(samples, pattern, i))
                    next = i;
            // The backward scan starts just before from, or at the last sample when from is count.
            for (int i = std::min(from, count) - 1; i >= 0 && !previous; --i)
                if (Matches(samples, pattern, i))
                    previous = i;
            ASSERT_EQ(NextMatch(summary, pattern, from), next) << "round " << round << ", from " << from;
            ASSERT_EQ(PreviousMatch(summary, pattern, from), previous) << "round " << round << ", from " << from;
        }
        // A reader that sees the samples one by one applies the same rule.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(PatternHoldsAt(pattern, &samples[i], i > 0 ? &samples[i - 1] : nullptr, CHANNEL_COUNT),
                      Matches(samples, pattern, i))
                << "round " << round << ", sample " << i;
    }
}

TEST(PatternSearch, AnEdgeMovesOffTheChannelThatHadOne)
{
    // Only one channel holds an edge at a time. Setting an edge on another channel turns the old
    // edge channel back to don't-care, and setting a level on the edge channel leaves no edge, so
    // EdgeChannel returns -1.
    SamplePattern p;
    p.Set(2, R);
    p.Set(0, H);
    EXPECT_EQ(p.EdgeChannel(), 2);
    p.Set(5, F);
    EXPECT_EQ(p.EdgeChannel(), 5);
    EXPECT_EQ(p.pins, (std::array<P, MAX_LOGIC_CHANNELS>{H, X, X, X, X, F, X, X}));
    p.Set(5, L);
    EXPECT_EQ(p.EdgeChannel(), -1);
}

// A recording of 24 channels, searched through its three groups of eight.
namespace {

// Splits 32-bit samples into GROUPS byte-wide summaries. Group g holds bits 8g..8g+7, so the group
// searches see the same channels as the whole word.
struct WideRecording {
    static constexpr int GROUPS = 3;
    std::vector<std::uint32_t> samples;  // bit n: channel D(n+1)
    std::vector<CaptureSummary> summaries;
    // These pointers are taken only after every summary is in place, because emplace_back may
    // reallocate summaries and leave earlier pointers dangling.
    std::vector<const CaptureSummary*> groups;

    explicit WideRecording(std::vector<std::uint32_t> levels) : samples(std::move(levels))
    {
        for (int g = 0; g < GROUPS; ++g) {
            std::vector<std::uint8_t> bytes;
            for (std::uint32_t s : samples)
                bytes.push_back(static_cast<std::uint8_t>(s >> (8 * g)));
            summaries.emplace_back(bytes);
        }
        for (const CaptureSummary& s : summaries)
            groups.push_back(&s);
    }
    // Hands out the group pointers together with the 24 channels the recording has.
    ChannelGroups Groups() const { return {groups, GROUPS * CHANNEL_COUNT}; }

    // Applies the same per-channel rule as the byte version, over all 24 bits.
    bool Matches(const SamplePattern& p, int i) const
    {
        for (int c = 0; c < GROUPS * CHANNEL_COUNT; ++c) {
            const bool now = (samples[i] >> c) & 1;
            const bool before = i > 0 && ((samples[i - 1] >> c) & 1);
            const PinCondition pin = p.pins[c];
            if ((pin == P::Low && now) || (pin == P::High && !now) || (pin == P::Rising && (i == 0 || !now || before)) ||
                (pin == P::Falling && (i == 0 || now || !before)))
                return false;
        }
        return true;
    }
};

}  // namespace

TEST(PatternSearch, ChannelsPastTheEighth)
{
    // Zero-based bit indices: D3 is bit 2.
    constexpr int D3 = 2, D12 = 11, D20 = 19;
    // D3 high from 100; D12 high at 40 .. 59 and from 150; D20 high from 200.
    std::vector<std::uint32_t> levels(300, 0);
    for (int i = 0; i < 300; ++i)
        levels[i] = (i >= 100 ? 1u << D3 : 0) | ((i >= 40 && i < 60) || i >= 150 ? 1u << D12 : 0) |
                    (i >= 200 ? 1u << D20 : 0);
    const WideRecording recording(levels);
    const ChannelGroups groups = recording.Groups();
    // Traces: D3 low and D12 high holds only at 40..59 before 100, so backwards from 300 it gives
    // 59. D12 falls at 60 while D3 is still low. D20 rises at 200, where D12 and D3 are both high.
    const struct Row {
        std::vector<std::pair<int, P>> pins;
        int from;
        std::optional<int> next, previous;
        const char* what;
    } rows[] = {
        {{{D3, H}, {D12, H}}, -1, 150, std::nullopt, "D3 and D12 high"},
        {{{D3, H}, {D12, H}}, 150, 151, std::nullopt, "and on from there"},
        {{{D3, L}, {D12, H}}, 300, std::nullopt, 59, "D3 low and D12 high, backwards"},
        {{{D12, R}}, -1, 40, std::nullopt, "a rising edge on D12"},
        {{{D12, R}}, 41, 150, 40, "the next rising edge, and the one before"},
        {{{D12, F}, {D3, L}}, -1, 60, std::nullopt, "a falling edge on D12 while D3 is low"},
        {{{D12, R}, {D3, H}}, 299, std::nullopt, 150, "a rising edge on D12 while D3 is high, backwards"},
        {{{D20, H}, {D12, L}}, -1, std::nullopt, std::nullopt, "D20 high while D12 is low: never"},
        {{{D20, R}, {D12, H}, {D3, H}}, -1, 200, std::nullopt, "three groups at once"},
    };
    for (const Row& r : rows) {
        SamplePattern pattern;
        for (auto [channel, pin] : r.pins)
            pattern.Set(channel, pin);
        EXPECT_EQ(NextMatch(groups, pattern, r.from), r.next) << r.what;
        EXPECT_EQ(PreviousMatch(groups, pattern, r.from), r.previous) << r.what;
    }

    // Channels 1 .. 8 through one summary or through the groups: the same.
    SamplePattern low;
    low.Set(D3, H);
    // A condition only on D3 lies in the first group, so searching that summary alone must give
    // the same answer as searching across the groups.
    EXPECT_EQ(NextMatch(*groups.groups[0], low, -1), NextMatch(groups, low, -1));
    // A condition on a channel the recording does not have is met nowhere, even "low".
    SamplePattern missing;
    missing.Set(D3, H);
    // Index 24 lies past the recording's channels 0..23, so the search finds no match at all,
    // although a missing channel could be read as low.
    missing.Set(24, L);
    EXPECT_EQ(NextMatch(groups, missing, -1), std::nullopt);
    EXPECT_EQ(PreviousMatch(groups, missing, 300), std::nullopt);
}

TEST(PatternSearch, ChannelsPastTheEighthAgreeWithASampleBySampleLook)
{
    // A fixed seed, as in the eight-channel test.
    std::mt19937 rng(26);
    for (int round = 0; round < 100; ++round) {
        std::vector<std::uint32_t> levels(static_cast<std::size_t>(1 + rng() % 300));
        // The start level covers only the 24 channels the recording has.
        std::uint32_t level = rng() & 0xFFFFFF;
        for (auto& s : levels) {
            if (rng() % 4 == 0)
                level ^= 1u << (rng() % 24);
            s = level;
        }
        const WideRecording recording(levels);
        SamplePattern pattern;
        for (int c = 0; c < 24; ++c)
            pattern.Set(c, rng() % 8 == 0 ? static_cast<P>(rng() % 5) : X);
        const int count = static_cast<int>(levels.size());
        for (int from = -1; from <= count; ++from) {
            std::optional<int> next, previous;
            for (int i = from + 1; i < count && !next; ++i)
                if (recording.Matches(pattern, i))
                    next = i;
            for (int i = std::min(from, count) - 1; i >= 0 && !previous; --i)
                if (recording.Matches(pattern, i))
                    previous = i;
            ASSERT_EQ(NextMatch(recording.Groups(), pattern, from), next) << "round " << round << ", from " << from;
            ASSERT_EQ(PreviousMatch(recording.Groups(), pattern, from), previous) << "round " << round << ", from " << from;
        }
    }
}

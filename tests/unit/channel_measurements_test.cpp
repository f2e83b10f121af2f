// Measurements per channel, the edge search and the texts, on small hand-made captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ChannelMeasurements.h"
#include "LogicData.h"
#include "MeasureText.h"
#include "Units.h"

namespace {

// D1 follows the pattern ('1' high), D2 its opposite, the other channels stay low.
std::vector<std::uint8_t> FromPattern(const std::string& pattern)
{
    std::vector<std::uint8_t> samples;
    for (char c : pattern)
        samples.push_back(c == '1' ? 0x01 : 0x02);
    return samples;
}

}  // namespace

TEST(ChannelMeasurement, TableOfPatterns)
{
    using std::nullopt;
    struct Row {
        const char* pattern;
        int first, end;
        int rising, falling;
        std::optional<double> period, duty;
        std::optional<int> high, low;
    } rows[] = {
        {"0000", 0, 4, 0, 0, nullopt, 0.0, nullopt, nullopt},
        {"1111", 0, 4, 0, 0, nullopt, 1.0, nullopt, nullopt},
        {"0110", 2, 2, 0, 0, nullopt, nullopt, nullopt, nullopt},  // empty range
        {"0110", 0, 4, 1, 1, nullopt, 0.5, 2, nullopt},             // low runs are cut by the range
        {"01100110", 0, 8, 2, 2, 4.0, 0.5, 2, 2},
        {"0101110", 0, 7, 2, 2, 2.0, 0.5, 1, 1},                    // high pulses 1 and 3
        {"01100110", 1, 5, 0, 1, nullopt, 0.5, nullopt, nullopt},   // the rise at 1 lies on the range's start
        {"01100110", 1, 8, 1, 2, nullopt, 4.0 / 7, 2, 2},
        {"01100110", -3, 99, 2, 2, 4.0, 0.5, 2, 2},                 // clamped to the capture
        {"011001000100", 0, 12, 3, 3, 4.0, 0.375, 1, 2},            // duty over the whole periods 1..9
    };
    for (const Row& r : rows) {
        const auto samples = FromPattern(r.pattern);
        const CaptureSummary summary(samples);
        const ChannelMeasurement m = MeasureChannel(summary, 0, r.first, r.end);
        const std::string where = std::string(r.pattern) + " " + std::to_string(r.first) + ".." + std::to_string(r.end);
        EXPECT_EQ(m.risingEdges, r.rising) << where;
        EXPECT_EQ(m.fallingEdges, r.falling) << where;
        EXPECT_EQ(m.meanPeriodSamples.has_value(), r.period.has_value()) << where;
        if (m.meanPeriodSamples && r.period) {
            EXPECT_DOUBLE_EQ(*m.meanPeriodSamples, *r.period) << where;
        }
        EXPECT_EQ(m.dutyCycle.has_value(), r.duty.has_value()) << where;
        if (m.dutyCycle && r.duty) {
            EXPECT_DOUBLE_EQ(*m.dutyCycle, *r.duty) << where;
        }
        EXPECT_EQ(m.shortestHighSamples, r.high) << where;
        EXPECT_EQ(m.shortestLowSamples, r.low) << where;

        // D2 is the opposite: edges swap, pulses swap; an idle channel has no edges at all.
        const ChannelMeasurement inverse = MeasureChannel(summary, 1, r.first, r.end);
        EXPECT_EQ(inverse.risingEdges, r.falling) << where;
        EXPECT_EQ(inverse.shortestHighSamples, r.low) << where;
        EXPECT_EQ(MeasureChannel(summary, 5, r.first, r.end).risingEdges, 0) << where;
    }
}

namespace {

// Edges and whole pulses counted the plain way, one sample after the other.
ChannelMeasurement PlainMeasure(const std::vector<std::uint8_t>& samples, int channel, int first, int end)
{
    ChannelMeasurement m;
    int lastEdge = -1;
    const auto level = [&](int i) { return (samples[i] >> channel) & 1; };
    for (int i = first + 1; i < end; ++i) {
        if (level(i) == level(i - 1))
            continue;
        (level(i) ? m.risingEdges : m.fallingEdges)++;
        if (lastEdge >= 0) {
            std::optional<int>& shortest = level(i - 1) ? m.shortestHighSamples : m.shortestLowSamples;
            shortest = std::min(shortest.value_or(i - lastEdge), i - lastEdge);
        }
        lastEdge = i;
    }
    return m;
}

// Each channel n toggles at a sample with chance 1 / (n + 2); channel 7 rarely.
std::vector<std::uint8_t> RandomToggles(unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> samples(SAMPLE_COUNT);
    std::uint8_t level = 0;
    for (auto& s : samples) {
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            if (rng() % (c == 7 ? 500 : c + 2) == 0)
                level ^= static_cast<std::uint8_t>(1u << c);
        s = level;
    }
    return samples;
}

}  // namespace

// Sparse and dense edges (a search by pulse length takes over above a few thousand edges),
// ranges that start and end inside 64-sample words and on their borders.
TEST(ChannelMeasurement, AgreesWithAPlainLoop)
{
    std::string pattern;
    for (int i = 0; pattern.size() < 700; ++i)
        pattern += std::string(static_cast<std::size_t>(i % 9 + 1), i % 2 ? '1' : '0');
    const struct {
        const char* what;
        std::vector<std::uint8_t> samples;
    } captures[] = {{"pulses of 1 to 9", FromPattern(pattern)},
                    {"random toggles", RandomToggles(1)},
                    {"random bytes", [] {
                         std::mt19937 rng(2);
                         std::vector<std::uint8_t> s(SAMPLE_COUNT);
                         for (auto& b : s)
                             b = static_cast<std::uint8_t>(rng());
                         return s;
                     }()}};
    for (const auto& capture : captures) {
        const CaptureSummary summary(capture.samples);
        const int count = summary.SampleCount();
        for (int first : {0, 1, 63, 64, 65, 200})
            for (int end : {127, 128, 129, 500, count - 1, count}) {
                if (end > count)
                    continue;
                for (int c = 0; c < CHANNEL_COUNT; ++c) {
                    const ChannelMeasurement want = PlainMeasure(capture.samples, c, first, end);
                    const ChannelMeasurement got = MeasureChannel(summary, c, first, end);
                    const std::string where = std::string(capture.what) + ", D" + std::to_string(c + 1) + ", " +
                                              std::to_string(first) + ".." + std::to_string(end);
                    EXPECT_EQ(got.risingEdges, want.risingEdges) << where;
                    EXPECT_EQ(got.fallingEdges, want.fallingEdges) << where;
                    EXPECT_EQ(got.shortestHighSamples, want.shortestHighSamples) << where;
                    EXPECT_EQ(got.shortestLowSamples, want.shortestLowSamples) << where;
                }
            }
    }
}

TEST(EdgeSearch, NextAndPreviousEdge)
{
    std::string pattern(200, '0');
    for (int i : {5, 63, 64, 65, 128, 199})
        pattern[i] = '1';
    // Edges: 5 6 63 66 128 129 199.
    const auto samples = FromPattern(pattern);
    const CaptureSummary summary(samples);
    struct Row {
        int from;
        std::optional<int> next, previous;
    } rows[] = {
        {-10, 5, std::nullopt}, {0, 5, std::nullopt}, {5, 6, std::nullopt}, {6, 63, 5},   {62, 63, 6},
        {63, 66, 6},           {64, 66, 63},         {66, 128, 63},         {127, 128, 66}, {128, 129, 66},
        {130, 199, 129},       {199, std::nullopt, 129}, {500, std::nullopt, 199},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(NextEdge(summary, 0, r.from), r.next) << "from " << r.from;
        EXPECT_EQ(PreviousEdge(summary, 0, r.from), r.previous) << "from " << r.from;
    }
    EXPECT_EQ(NextEdge(summary, 4, 0), std::nullopt) << "a channel that never changes";
    // D2 starts high: its first sample is no edge, however the search reaches it.
    EXPECT_EQ(PreviousEdge(summary, 1, 5), std::nullopt);
    EXPECT_EQ(PreviousEdge(summary, 1, 64), 63);
    EXPECT_EQ(NextEdge(summary, 1, -10), 5);
}

// A cursor placed near an edge snaps to it: the nearest edge within the radius, the later of two
// as near, none beyond it.
TEST(EdgeSearch, NearestEdgeWithinARadius)
{
    std::string pattern(200, '0');
    for (int i = 50; i < 60; ++i)
        pattern[i] = '1';
    // Edges of D1 (and D2, its opposite): 50 and 60; D5 never changes.
    const auto samples = FromPattern(pattern);
    const CaptureSummary summary(samples);
    const CaptureSummary* const one[] = {&summary};
    const ChannelGroups groups{one, CHANNEL_COUNT};
    struct Row {
        int sample, radius;
        std::optional<int> edge;
    } rows[] = {
        {50, 0, 50},  {47, 3, 50},  {46, 3, std::nullopt}, {53, 5, 50}, {55, 5, 60},  // halfway: the later
        {57, 5, 60},  {64, 4, 60},  {65, 4, std::nullopt}, {0, 10, std::nullopt}, {199, 200, 60},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NearestEdge(groups, 0, r.sample, r.radius), r.edge) << r.sample << " within " << r.radius;
    EXPECT_EQ(NearestEdge(groups, 4, 50, 100), std::nullopt) << "a channel without edges";
}

// A recording wider than eight channels, in groups of eight: a channel past D8 is measured, searched
// and named from its own group, the second group here holding D9 .. D14.
TEST(ChannelMeasurement, ChannelsPastTheEighthComeFromTheirGroup)
{
    constexpr int D12 = 11, D4 = 3;
    // D12, bit 3 of the second group, follows the pattern; D1 is high throughout, D4 low.
    const std::string pattern = "0110011000";
    std::vector<std::uint8_t> firstEight(pattern.size(), 0x01), secondEight;
    for (char c : pattern)
        secondEight.push_back(c == '1' ? 0x08 : 0x00);
    const CaptureSummary first(firstEight), second(secondEight);
    const CaptureSummary* const groups[] = {&first, &second};
    const ChannelGroups wide{groups, 14};

    const std::vector<ChannelMeasurement> all = MeasureChannels(wide, 0, 10);
    ASSERT_EQ(all.size(), std::size_t{14});
    EXPECT_EQ(all[D12].risingEdges, 2);
    EXPECT_EQ(all[D12].fallingEdges, 2);
    EXPECT_EQ(all[D12].meanPeriodSamples, 4.0);
    EXPECT_EQ(all[D12], MeasureChannel(second, D12 - CHANNEL_COUNT, 0, 10));
    EXPECT_EQ(all[D4].risingEdges, 0);
    EXPECT_EQ(all[0].dutyCycle, 1.0);
    EXPECT_EQ(NextEdge(wide, D12, 0), 1);
    EXPECT_EQ(NextEdge(wide, D12, 5), 7);
    EXPECT_EQ(PreviousEdge(wide, D12, 10), 7);
    EXPECT_EQ(PreviousEdge(wide, D12, 3), 1);
    EXPECT_EQ(NextEdge(wide, D4, 0), std::nullopt);

    // A row per channel; names past those given are the channels' own.
    std::vector<std::string> names = DefaultChannelNameList(9);
    names[8] = "CS#";
    const MeasurementTable table = MakeMeasurementTable(names, all, 0.5, ".");
    ASSERT_EQ(table.rows.size(), std::size_t{14});
    EXPECT_EQ(table.rows[8][0], "CS#");
    EXPECT_EQ(table.rows[D12], (std::vector<std::string>{"D12", "2", "2", "500.0 kHz", "50.0 %", "1.000 µs", "1.000 µs"}));
    EXPECT_EQ(table.rows[13][0], "D14");
}

TEST(MeasureText, DurationsFrequenciesAndPercent)
{
    const struct {
        std::string text, want;
    } rows[] = {
        {FormatTimeUs(0.6666667, "."), "666.7 ns"},  {FormatTimeUs(12.3456, "."), "12.35 µs"},
        {FormatTimeUs(1500, "."), "1.500 ms"},       {FormatTimeUs(2.5e6, "."), "2.500 s"},
        {FormatTimeUs(999.99, "."), "1.000 ms"},     {FormatTimeUs(21845.33, ","), "21,85 ms"},
        {FormatRateHz(100000, "."), "100.0 kHz"},   {FormatRateHz(1.5e6, "."), "1.500 MHz"},
        {FormatRateHz(46.5, "."), "46.50 Hz"},      {FormatRateHz(9999.6, "."), "10.00 kHz"},
        {FormatPercent(0.375, "."), "37.5 %"},         {FormatPercent(1, ","), "100,0 %"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.text, r.want);
}

TEST(MeasureText, CursorReadout)
{
    EXPECT_EQ(CursorReadout(std::nullopt, std::nullopt, 1, "."), "A: —  B: —");
    EXPECT_EQ(CursorReadout(100, std::nullopt, 1, "."), "A: 100  B: —");
    EXPECT_EQ(CursorReadout(250, 100, 0.5, "."), "A: 250  B: 100  Δt = 75.00 µs  1/Δt = 13.33 kHz  样本数: 150");
    EXPECT_EQ(CursorReadout(7, 7, 0.5, "."), "A: 7  B: 7  Δt = 0 s  1/Δt = —  样本数: 0");
    const CursorSpan span = MeasureSpan(10, 40, 2.0);
    EXPECT_EQ(span.samples, 30);
    EXPECT_DOUBLE_EQ(span.deltaUs, 60);
    EXPECT_NEAR(*span.inverseHz, 1e6 / 60, 1e-9);
}

TEST(MeasureText, TableCopiesAsTabSeparatedLines)
{
    const auto samples = FromPattern("01100110");
    const CaptureSummary summary(samples);
    ChannelNames names = DefaultChannelNames();
    names[0] = "CLK";
    const MeasurementTable table = MakeMeasurementTable(names, MeasureChannels(summary, 0, 8), 0.5, ".");
    ASSERT_EQ(table.rows.size(), std::size_t{8});
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"CLK", "2", "2", "500.0 kHz", "50.0 %", "1.000 µs", "1.000 µs"}));
    EXPECT_EQ(table.rows[7], (std::vector<std::string>{"D8", "0", "0", "—", "0.0 %", "—", "—"}));
    const std::string text = TableAsText(table);
    EXPECT_EQ(text.substr(0, text.find('\n')), "通道\t上升沿\t下降沿\t频率\t占空比\t最短高电平\t最短低电平");
    EXPECT_NE(text.find("\nCLK\t2\t2\t500.0 kHz\t50.0 %\t1.000 µs\t1.000 µs\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
}

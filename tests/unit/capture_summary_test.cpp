// The capture summary against plain loops over the samples, and the rule that a pulse of one
// sample shows in every pixel column that holds it, at every zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "CaptureSummary.h"
#include "ChannelMeasurements.h"
#include "SharedWork.h"
#include "support/TracePixels.h"

namespace {

std::vector<std::uint8_t> RandomSamples(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(count));
    for (auto& s : samples)
        s = static_cast<std::uint8_t>(rng());
    return samples;
}

// Channel c keeps its level for about 4^c samples at a time, so that ranges of every length,
// from one sample to the whole capture, find some channels low, some high and some changing.
std::vector<std::uint8_t> RunSamples(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(count));
    unsigned levels = 0;
    for (auto& s : samples) {
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            if (rng() % (1u << (2 * c)) == 0)
                levels ^= 1u << c;
        s = static_cast<std::uint8_t>(levels);
    }
    return samples;
}

RangeLevels NaiveLevels(const std::vector<std::uint8_t>& samples, int first, int end)
{
    RangeLevels levels{0, 0xFF};
    for (int i = first; i < end; ++i) {
        levels.anyHigh |= samples[i];
        levels.allHigh &= samples[i];
    }
    return first < end ? levels : RangeLevels{};
}

}  // namespace

TEST(CaptureSummary, LevelsOfEveryRangeAgreeWithTheSamples)
{
    // Odd lengths leave partial blocks at every level.
    for (int count : {1, 2, 7, 64, 77, 130}) {
        const auto samples = RandomSamples(count, static_cast<unsigned>(count));
        const CaptureSummary summary(samples);
        for (int first = 0; first <= count; ++first)
            for (int end = first; end <= count; ++end) {
                const RangeLevels want = NaiveLevels(samples, first, end);
                const RangeLevels got = summary.Levels(first, end);
                ASSERT_EQ(got.anyHigh, want.anyHigh) << count << " samples, range " << first << ".." << end;
                ASSERT_EQ(got.allHigh, want.allHigh) << count << " samples, range " << first << ".." << end;
            }
    }
}

TEST(CaptureSummary, RangesOutsideTheCaptureAreClamped)
{
    const std::vector<std::uint8_t> samples{0x01, 0x03, 0x01};
    const CaptureSummary summary(samples);
    EXPECT_EQ(summary.Levels(-5, 100).anyHigh, 0x03);
    EXPECT_EQ(summary.Levels(-5, 100).allHigh, 0x01);
    EXPECT_EQ(summary.Levels(3, 10).anyHigh, 0);
    EXPECT_EQ(summary.Levels(2, 1).anyHigh, 0);
}

TEST(CaptureSummary, BitPlanesHoldEachChannelsLevels)
{
    for (int count : {5, 64, 100, SAMPLE_COUNT}) {
        const auto samples = RandomSamples(count, 7);
        const CaptureSummary summary(samples);
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            const auto plane = summary.Plane(c);
            ASSERT_EQ(plane.size(), static_cast<std::size_t>((count + 63) / 64));
            for (int i = 0; i < count; ++i)
                ASSERT_EQ((plane[i / 64] >> (i % 64)) & 1u, (samples[i] >> c) & 1u) << "channel " << c << " sample " << i;
            if (count % 64) {
                EXPECT_EQ(plane.back() >> (count % 64), 0u) << "bits past the end";
            }
        }
    }
}

// A group of eight channels of a wider recording, read in place from its units, is the summary of
// that byte of every unit; a recording shorter than the length asked repeats its last sample.
TEST(CaptureSummary, AChannelGroupOfAWideRecordingIsReadInPlace)
{
    struct Case {
        int samples;
        std::size_t unitSize;
        std::size_t group;
        int length;
    } cases[] = {
        {200, 3, 0, 200}, {200, 3, 2, 200},  // first and last byte of a unit
        {130, 2, 1, 130},                    // a tail shorter than one word
        {100, 2, 1, 300},                    // filled up past its end
        {64, 1, 0, 64},                      // one byte a sample: as the bytes themselves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, unit " << c.unitSize << ", group " << c.group);
        LogicData data;
        data.unitSize = c.unitSize;
        data.units = RandomSamples(c.samples * static_cast<int>(c.unitSize), 11);
        data.channelNames = DefaultChannelNameList(static_cast<int>(c.unitSize) * 8);
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(c.length));
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = data.units[std::min<std::size_t>(i, c.samples - 1) * c.unitSize + c.group];
        const CaptureSummary wanted(expected);
        const CaptureSummary read(data, c.group, static_cast<std::size_t>(c.length));
        ASSERT_EQ(read.SampleCount(), c.length);
        for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
            ASSERT_TRUE(std::ranges::equal(read.Plane(ch), wanted.Plane(ch))) << "channel " << ch;
        for (int first : {0, 1, 63, 64, c.length / 2})
            for (int end : {first + 1, first + 65, c.length}) {
                const RangeLevels a = read.Levels(first, end), b = wanted.Levels(first, end);
                ASSERT_EQ(a.anyHigh, b.anyHigh) << first << ".." << end;
                ASSERT_EQ(a.allHigh, b.allHigh) << first << ".." << end;
            }
    }
}

TEST(ColumnMap, EverySampleFallsInOneColumnAndEveryColumnHoldsOne)
{
    struct Row {
        int first, count, columns;
    } rows[] = {{0, 32768, 1000}, {100, 1000, 1000}, {5, 999, 7}, {0, 10, 25}, {3, 1, 4}};
    for (const Row& r : rows) {
        const ColumnMap map{r.first, r.count, r.columns};
        int covered = r.first;
        for (int c = 0; c < r.columns; ++c) {
            EXPECT_LT(map.FirstSample(c), map.EndSample(c)) << "column " << c;
            EXPECT_LE(map.FirstSample(c), covered) << "no sample is skipped before column " << c;
            covered = std::max(covered, map.EndSample(c));
        }
        EXPECT_EQ(covered, r.first + r.count);
        for (int s = r.first; s < r.first + r.count; ++s) {
            const int c = map.ColumnOf(s);
            ASSERT_TRUE(c >= 0 && c < r.columns) << s;
            EXPECT_TRUE(map.FirstSample(c) <= s && s < map.EndSample(c)) << "sample " << s << " column " << c;
        }
        EXPECT_EQ(map.ColumnOf(r.first - 1), -1);
        EXPECT_EQ(map.ColumnOf(r.first + r.count), r.columns);
    }
}

// A capture that is low everywhere but for one high sample on D8, drawn at many zooms: the
// column that holds the sample is the only one that is not low, and its picture spans the row.
TEST(OverviewTraces, OneSampleGlitchShowsAtEveryZoom)
{
    constexpr int kWidth = 1040, kHeight = 8 * 20, kLeft = 40;
    const OverviewGeometry geometry{kLeft, 0, 20};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth * kHeight));
    std::vector<RangeLevels> levels;
    for (int glitch : {0, 1, 4095, 4096, 20000, SAMPLE_COUNT - 1}) {
        SampleArray samples{};
        samples[glitch] = 0x80;
        const CaptureSummary summary(samples);
        for (int columns : {1, 2, 3, 500, 999, 1000}) {
            const ColumnMap map{0, SAMPLE_COUNT, columns};
            const int holder = map.ColumnOf(glitch);
            ColumnLevels(summary, map, levels);
            for (int c = 0; c < columns; ++c) {
                const ColumnLevel want = c != holder ? ColumnLevel::Low
                                         : map.EndSample(c) - map.FirstSample(c) == 1 ? ColumnLevel::High
                                                                                     : ColumnLevel::Changes;
                ASSERT_EQ(LevelOf(levels[c], 7), want) << "glitch " << glitch << ", " << columns << " columns, column " << c;
                ASSERT_EQ(LevelOf(levels[c], 0), ColumnLevel::Low);
            }
            const PixelRows image{pixels.data(), kWidth, kLeft + columns, kHeight};
            DrawTracePixels(image, summary, map, geometry, OverviewColors{}, levels);
            const OverviewColors colors;
            for (int y = geometry.HighY(7); y <= geometry.LowY(7); ++y)
                ASSERT_EQ(pixels[static_cast<std::size_t>(y * kWidth + kLeft + holder)], colors.trace[7])
                    << "glitch " << glitch << ", " << columns << " columns, y " << y;
        }
    }
}

TEST(OverviewTraces, LevelsAndEdgesDrawAsSteps)
{
    // D1: low, low, high, high, low at one sample per column.
    const std::vector<std::uint8_t> samples{0, 0, 1, 1, 0};
    const CaptureSummary summary(samples);
    const OverviewGeometry geometry{2, 0, 8};
    constexpr int kWidth = 7, kHeight = 64;
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
    std::vector<RangeLevels> levels;
    const OverviewColors colors;
    DrawTracePixels({pixels.data(), kWidth, kWidth, kHeight}, summary, {0, 5, 5}, geometry, colors, levels);
    const auto traced = [&](int column, int y) { return pixels[y * kWidth + 2 + column] == colors.trace[0]; };
    const int high = geometry.HighY(0), low = geometry.LowY(0);
    const struct {
        int column;
        bool highDrawn, lowDrawn, between;
    } rows[] = {{0, false, true, false}, {1, false, true, false}, {2, true, true, true},
                {3, true, false, false}, {4, true, true, true}};
    for (const auto& r : rows) {
        EXPECT_EQ(traced(r.column, high), r.highDrawn) << "column " << r.column;
        EXPECT_EQ(traced(r.column, low), r.lowDrawn) << "column " << r.column;
        EXPECT_EQ(traced(r.column, (high + low) / 2), r.between) << "column " << r.column;
    }
    // Left of the traces nothing is touched.
    EXPECT_EQ(pixels[0], 0u);
}

TEST(OverviewTraces, ShadedColumnsChangeOnlyTheBackground)
{
    const std::vector<std::uint8_t> samples{0, 1, 0, 1, 1, 0};
    const CaptureSummary summary(samples);
    const OverviewGeometry geometry{0, 0, 8};
    constexpr int kWidth = 6, kHeight = 64;
    std::vector<std::uint32_t> plain(kWidth * kHeight), shaded(kWidth * kHeight);
    std::vector<RangeLevels> levels;
    const OverviewColors colors;
    const ColumnMap map{0, 6, 6};
    DrawTracePixels({plain.data(), kWidth, kWidth, kHeight}, summary, map, geometry, colors, levels);
    DrawTracePixels({shaded.data(), kWidth, kWidth, kHeight}, summary, map, geometry, colors, levels, {2, 4});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = plain[y * kWidth + x], s = shaded[y * kWidth + x];
            const bool inBand = x >= 2 && x < 4 && p == colors.background;
            EXPECT_EQ(s, inBand ? colors.shadedBackground : p) << x << "," << y;
        }
}

// D2 and D4 hidden: D3 takes the second row, D5 the third, and the rows below the last shown
// channel are background; a hidden channel's level shows nowhere.
TEST(OverviewTraces, HiddenChannelsGiveUpTheirRows)
{
    const std::vector<std::uint8_t> samples(4, 0x0A);  // D2 and D4 high, the rest low
    const CaptureSummary summary(samples);
    OverviewGeometry geometry{0, 0, 8};
    geometry.shown = static_cast<std::uint8_t>(~0x0Au);
    EXPECT_EQ(geometry.RowCount(), 6);
    const struct {
        int channel, row;
    } rows[] = {{0, 0}, {1, -1}, {2, 1}, {3, -1}, {4, 2}, {7, 5}};
    for (const auto& r : rows) {
        EXPECT_EQ(geometry.RowOf(r.channel), r.row) << "D" << r.channel + 1;
        if (r.row >= 0) {
            EXPECT_EQ(geometry.ChannelAt(r.row), r.channel);
        }
    }
    EXPECT_EQ(geometry.ChannelAt(6), -1);

    constexpr int kWidth = 4, kHeight = 64;
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
    std::vector<RangeLevels> levels;
    const OverviewColors colors;
    DrawTracePixels({pixels.data(), kWidth, kWidth, kHeight}, summary, {0, 4, 4}, geometry, colors, levels);
    for (int y = 0; y < kHeight; ++y) {
        const int row = y / geometry.rowHeight;
        const int channel = geometry.ChannelAt(row);
        std::uint32_t want = colors.background;
        if (channel >= 0 && y == geometry.LowY(channel))
            want = colors.trace[channel];  // every shown channel is low
        else if (channel >= 0 && y == geometry.RowTop(channel) + geometry.rowHeight - 1)
            want = colors.rowRule;
        EXPECT_EQ(pixels[y * kWidth + 1], want) << "y " << y;
    }
}

// The planes are the only copy of the samples and the pyramid starts at whole words, so every
// answer mixes word masks at the ends of a range with blocks between: random ranges of a capture
// whose length is not a multiple of 64, and the lengths where the masks and blocks meet.
TEST(CaptureSummary, RandomRangesAgreeWithTheSamplesAndTheSummaryStaysSmall)
{
    constexpr int kCount = 64 * 1000 + 37;
    const auto samples = RunSamples(kCount, 26);
    const CaptureSummary summary(samples);
    ASSERT_EQ(summary.SampleCount(), kCount);

    std::mt19937 rng(2026);
    const auto at = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    struct Row {
        const char* what;
        int length;       // -1: any length
        bool touchesEnd;  // the range ends at the last sample
    } rows[] = {{"empty", 0, false},   {"one sample", 1, false},  {"63 samples", 63, false},
                {"one word", 64, false}, {"65 samples", 65, false}, {"two words less one", 127, false},
                {"any length", -1, false}, {"one sample at the end", 1, true}, {"63 at the end", 63, true},
                {"64 at the end", 64, true}, {"65 at the end", 65, true},  {"any length to the end", -1, true}};
    for (const Row& r : rows)
        for (int trial = 0; trial < 300; ++trial) {
            // Any length: as many short ranges as long ones.
            const int length = r.length >= 0 ? r.length : std::min(kCount, at(0, 1 << at(0, 17)));
            const int first = r.touchesEnd ? kCount - length : at(0, kCount - length);
            const int end = first + length;
            const RangeLevels want = NaiveLevels(samples, first, end);
            const RangeLevels got = summary.Levels(first, end);
            ASSERT_EQ(got.anyHigh, want.anyHigh) << r.what << ", range " << first << ".." << end;
            ASSERT_EQ(got.allHigh, want.allHigh) << r.what << ", range " << first << ".." << end;
            if (length > 0) {
                const int sample = at(first, end - 1);
                ASSERT_EQ(summary.Sample(sample), samples[sample]) << "sample " << sample;
                const int channel = at(0, CHANNEL_COUNT - 1);
                ASSERT_EQ(summary.High(channel, sample), ((samples[sample] >> channel) & 1u) != 0)
                    << "channel " << channel << ", sample " << sample;
            }
        }
    // The last samples, where the planes end in a partial word.
    for (int s = kCount - 70; s < kCount; ++s)
        ASSERT_EQ(summary.Sample(s), samples[s]) << "sample " << s;

    EXPECT_LE(static_cast<double>(summary.Bytes()) / kCount, 1.1);
}

// Work shared between threads: every item done once, by one part, whatever the count and the
// smallest part; short work stays on the calling thread.
TEST(ShareWork, EveryItemOnceInConsecutiveParts)
{
    const struct {
        std::size_t count, fewest;
    } rows[] = {{0, 1}, {1, 1}, {7, 4}, {8, 4}, {1000, 1}, {1001, 250}, {100, 1000}};
    for (const auto& r : rows) {
        std::vector<std::atomic<int>> done(r.count);
        std::atomic<int> parts = 0;
        ShareWork(r.count, r.fewest, [&](std::size_t first, std::size_t end) {
            ASSERT_LE(first, end);
            ++parts;
            for (std::size_t i = first; i < end; ++i)
                ++done[i];
        });
        for (std::size_t i = 0; i < r.count; ++i)
            ASSERT_EQ(done[i], 1) << r.count << " items, item " << i;
        EXPECT_LE(static_cast<std::size_t>(parts), std::max<std::size_t>(r.count / r.fewest, 1)) << r.count << " items";
    }
}

// A long recording's summary and measurements are made on several cores: the same answers as the
// samples give, at the borders between the parts too.
TEST(CaptureSummary, ALongCaptureSharedBetweenCoresAgreesWithTheSamples)
{
    constexpr int kCount = 64 * 40000 + 11;
    const auto samples = RunSamples(kCount, 7);
    const CaptureSummary summary(samples);
    for (int s = 0; s < kCount; ++s)
        ASSERT_EQ(summary.Sample(s), samples[s]) << "sample " << s;
    std::mt19937 rng(18);
    for (int trial = 0; trial < 2000; ++trial) {
        const int first = std::uniform_int_distribution<int>(0, kCount - 1)(rng);
        const int end = std::uniform_int_distribution<int>(first, kCount)(rng);
        const RangeLevels want = NaiveLevels(samples, first, end);
        const RangeLevels got = summary.Levels(first, end);
        ASSERT_EQ(got.anyHigh, want.anyHigh) << first << ".." << end;
        ASSERT_EQ(got.allHigh, want.allHigh) << first << ".." << end;
    }
    const CaptureSummary* groups[] = {&summary};
    const std::vector<ChannelMeasurement> all = MeasureChannels(ChannelGroups{groups, CHANNEL_COUNT}, 5, kCount);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        const ChannelMeasurement one = MeasureChannel(summary, c, 5, kCount);
        EXPECT_EQ(all[static_cast<std::size_t>(c)].risingEdges, one.risingEdges) << "D" << c + 1;
        EXPECT_EQ(all[static_cast<std::size_t>(c)].shortestHighSamples, one.shortestHighSamples) << "D" << c + 1;
    }
}

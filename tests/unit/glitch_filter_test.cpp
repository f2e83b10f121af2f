// The software glitch filter: one in-place pass that replaces lone deviating samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestRig.h"
#include "GlitchFilter.h"

namespace {

using Writes = std::vector<std::pair<int, std::uint8_t>>;

SampleArray Buffer(std::uint8_t base, const Writes& writes)
{
    SampleArray samples;
    samples.fill(base);
    for (const auto& [index, value] : writes)
        samples[index] = value;
    return samples;
}

TEST(GlitchFilter, ReplacesOnlyLoneDeviations)
{
    constexpr int LAST = SAMPLE_COUNT - 1;
    struct Case {
        const char* name;
        std::uint8_t base;
        Writes before;
        Writes after;  // on the same base
    };
    const Case cases[] = {
        {"A B A, one channel", 0x00, {{100, 0x01}}, {}},
        {"A B A, several channels", 0x5A, {{100, 0xA5}}, {}},
        {"A B A next to the first sample", 0x00, {{1, 0x80}}, {}},
        {"A B A next to the last sample", 0x00, {{LAST - 1, 0x80}}, {}},
        {"A B B A survives", 0x00, {{100, 0x01}, {101, 0x01}}, {{100, 0x01}, {101, 0x01}}},
        {"A B C survives", 0x00, {{100, 0x01}, {101, 0x02}}, {{100, 0x01}, {101, 0x02}}},
        {"A B A B A", 0x00, {{100, 0x03}, {102, 0x03}}, {}},
        {"first sample never changes", 0x00, {{0, 0x42}}, {{0, 0x42}}},
        {"last sample never changes", 0x00, {{LAST, 0x42}}, {{LAST, 0x42}}},
        {"pulse of two at the start", 0x00, {{0, 0x42}, {1, 0x42}}, {{0, 0x42}, {1, 0x42}}},
        {"all zero", 0x00, {}, {}},
        // A replaced sample at the end of a 64-sample block, a flat block, then a glitch: the
        // replacement is not carried past the flat block.
        {"sparse glitches at 64 and 129", 0x00, {{64, 0x01}, {129, 0x01}}, {}},
    };
    for (const Case& c : cases) {
        SampleArray samples = Buffer(c.base, c.before);
        RemoveOneSampleGlitches(samples);
        EXPECT_TRUE(samples == Buffer(c.base, c.after)) << c.name;
    }
}

TEST(GlitchFilter, SweepsAlternatingSamplesInPlace)
{
    // A pass over the unfiltered values would flip every inner sample instead.
    constexpr std::uint8_t X = 0x0F, Y = 0xF0;
    SampleArray samples;
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        samples[i] = i % 2 == 0 ? X : Y;
    RemoveOneSampleGlitches(samples);
    for (int i = 0; i < SAMPLE_COUNT - 1; ++i)
        ASSERT_EQ(samples[i], X) << "index " << i;
    EXPECT_EQ(samples[SAMPLE_COUNT - 1], Y);
}

TEST(GlitchFilter, SecondPassChangesNothing)
{
    // Three values only, so glitches, pulses and A B C runs are all frequent.
    std::mt19937 rng(7);
    SampleArray samples;
    for (auto& s : samples)
        s = static_cast<std::uint8_t>(rng() % 3);
    const SampleArray original = samples;
    RemoveOneSampleGlitches(samples);
    ASSERT_FALSE(samples == original);
    const SampleArray once = samples;
    RemoveOneSampleGlitches(samples);
    EXPECT_TRUE(samples == once);
}

TEST(GlitchFilter, ButtonFiltersButTheViewWaitsForTheNextRedraw)
{
    TestRig rig;
    PutSample(rig.logic.screen, 1, 0x01);  // a glitch on D1, under the marker at x 8
    rig.logic.marker.MarkerX = 8;
    rig.logic.view.Redraw();
    const auto opsBefore = rig.window.canvas.ops.size();
    const auto labelsBefore = rig.window.labels;
    ASSERT_NE(labelsBefore.at(LabelId::Label8).find("0x01"), std::string::npos);

    rig.logic.filter.RemoveGlitches();
    EXPECT_EQ(rig.logic.screen.Picture()[1], 0x00);
    EXPECT_EQ(rig.window.canvas.ops.size(), opsBefore);
    EXPECT_EQ(rig.window.labels, labelsBefore);
    EXPECT_TRUE(rig.window.log.empty());
    EXPECT_TRUE(rig.window.messages.empty());

    rig.logic.view.Redraw();
    EXPECT_NE(rig.window.labels.at(LabelId::Label8).find("0x00"), std::string::npos);
}

}  // namespace

// The pass as the operator's manual states it, one sample after the other, in place.
static void FilterOneByOne(SampleArray& s)
{
    for (int i = 1; i <= SAMPLE_COUNT - 2; ++i)
        if (s[i] != s[i - 1] && s[i - 1] == s[i + 1])
            s[i] = s[i - 1];
}

TEST(GlitchFilter, SameResultAsTheOneByOnePass)
{
    // Captures with few, many and overlapping glitches, runs of alternation crossing the
    // filter's internal blocks, and glitches at the first and last places it may change.
    std::mt19937 rng(11);
    for (int values : {2, 3, 4, 256}) {
        for (int trial = 0; trial < 8; ++trial) {
            SampleArray samples;
            std::uint8_t level = 0;
            for (auto& s : samples) {
                if (rng() % (trial + 2) == 0)
                    level = static_cast<std::uint8_t>(rng() % values);
                s = level;
            }
            samples[1] = static_cast<std::uint8_t>(samples[0] + 1);
            samples[SAMPLE_COUNT - 2] = static_cast<std::uint8_t>(samples[SAMPLE_COUNT - 1] + 1);
            SampleArray expected = samples;
            FilterOneByOne(expected);
            RemoveOneSampleGlitches(samples);
            ASSERT_TRUE(samples == expected) << "values " << values << ", trial " << trial;
        }
    }
}

// A recording of any length and width: the same pass, unit by unit, up to the sample before its
// last, whichever sample the internal blocks end on.
TEST(GlitchFilter, RecordingsOfAnyLengthAndWidthAsTheOneByOnePass)
{
    std::mt19937 rng(5);
    for (const std::size_t unit : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        for (const std::uint64_t count : {3u, 4u, 65u, 66u, 67u, 68u, 131u, 1000u}) {
            SCOPED_TRACE("unit " + std::to_string(unit) + ", " + std::to_string(count) + " samples");
            LogicData data;
            data.unitSize = unit;
            data.channelNames = DefaultChannelNameList(static_cast<int>(8 * unit));
            data.units.resize(unit * count);
            for (auto& b : data.units)
                b = static_cast<std::uint8_t>(rng() % 2);
            // A glitch at the last place the filter may change, after a steady level.
            for (std::size_t b = 0; b < unit; ++b) {
                if (count >= 4)
                    data.units[(count - 4) * unit + b] = 0;
                data.units[(count - 3) * unit + b] = 0;
                data.units[(count - 2) * unit + b] = b == 0 ? 1 : 0;
                data.units[(count - 1) * unit + b] = 0;
            }
            std::vector<std::uint8_t> expected = data.units;
            const auto at = [&](std::uint64_t i) { return expected.begin() + static_cast<std::ptrdiff_t>(i * unit); };
            for (std::uint64_t i = 1; i + 1 < count; ++i)
                if (!std::equal(at(i), at(i + 1), at(i - 1)) && std::equal(at(i - 1), at(i), at(i + 1)))
                    std::copy(at(i - 1), at(i), at(i));
            RemoveOneSampleGlitches(data);
            EXPECT_EQ(data.units, expected);
            EXPECT_EQ(data.units[(count - 2) * unit], 0);
        }
    }
}

// A recording reduced to its edges as its units stream past: runs of unchanged samples are passed
// over many at a time, so an edge must be found wherever it falls in a run, in a word of eight
// samples and in a piece handed on, and a pattern where it first holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include "SampleComparison.h"

namespace {

struct TracerCase {
    const char* name;
    int channels;
    // Samples as (first sample, unit) steps: each unit holds until the next step's sample.
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> steps;
    std::uint64_t samples;
    std::size_t piece;  // units handed on at a time
    std::optional<SamplePattern> pattern;
    std::vector<std::vector<std::uint64_t>> edges;  // per channel
    std::optional<std::uint64_t> patternAt;
};

void PrintTo(const TracerCase& c, std::ostream* os) { *os << c.name; }

SamplePattern Pattern(int channel, PinCondition condition)
{
    SamplePattern p;
    p.Set(channel, condition);
    return p;
}

std::vector<std::uint8_t> Units(const TracerCase& c)
{
    const std::size_t unitSize = UnitSizeFor(c.channels);
    std::vector<std::uint8_t> units;
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
        const std::uint64_t until = s + 1 < c.steps.size() ? c.steps[s + 1].first : c.samples;
        for (std::uint64_t i = c.steps[s].first; i < until; ++i)
            units.insert(units.end(), c.steps[s].second.begin(), c.steps[s].second.end());
        EXPECT_EQ(c.steps[s].second.size(), unitSize) << c.name;
    }
    return units;
}

class EdgeTracerTest : public ::testing::TestWithParam<TracerCase> {};

TEST_P(EdgeTracerTest, FindsEveryEdgeAndTheFirstMatch)
{
    const TracerCase& c = GetParam();
    LogicData shape;
    shape.unitSize = UnitSizeFor(c.channels);
    shape.channelNames = DefaultChannelNameList(c.channels);
    EdgeTracer tracer(shape, c.pattern);
    const std::vector<std::uint8_t> units = Units(c);
    const std::size_t step = c.piece * shape.unitSize;
    for (std::size_t at = 0; at < units.size(); at += step)
        tracer.Units(std::span(units).subspan(at, std::min(step, units.size() - at)));
    const RecordingTrace& t = tracer.Trace();
    EXPECT_EQ(t.samples, c.samples);
    for (std::size_t ch = 0; ch < c.edges.size(); ++ch)
        EXPECT_EQ(t.channels[ch].edges, c.edges[ch]) << "channel " << ch + 1;
    EXPECT_EQ(t.patternAt, c.patternAt);
}

const std::vector<std::uint8_t> LOW{0x00}, D1{0x01}, D2{0x02}, BOTH{0x03};

INSTANTIATE_TEST_SUITE_P(
    Runs, EdgeTracerTest,
    ::testing::Values(
        // Edges off the eight-sample words, inside and at the end of long runs.
        TracerCase{"off_words", 2, {{0, LOW}, {13, D1}, {34, BOTH}, {35, D2}}, 40, 1000, {}, {{13, 35}, {34}}, {}},
        // The same in pieces of five: runs go on across pieces, edges fall on their first sample.
        TracerCase{"pieces", 2, {{0, LOW}, {13, D1}, {34, BOTH}, {35, D2}}, 40, 5, {}, {{13, 35}, {34}}, {}},
        TracerCase{"edge_first_of_piece", 1, {{0, LOW}, {8, D1}, {16, LOW}}, 24, 8, {}, {{8, 16}}, {}},
        // An edge on the last sample, after a run longer than a word.
        TracerCase{"last_sample", 1, {{0, D1}, {99, LOW}}, 100, 1000, {}, {{99}}, {}},
        // Two-byte units: a change only in the second byte, and one of a single sample.
        TracerCase{"wide_second_byte", 10, {{0, {0x00, 0x00}}, {21, {0x00, 0x02}}, {22, {0x00, 0x00}}}, 30, 7, {},
                   {{}, {}, {}, {}, {}, {}, {}, {}, {}, {21, 22}}, {}},
        // A level pattern first holds where a run begins, also inside a piece; a fall where it falls.
        TracerCase{"level_match", 2, {{0, LOW}, {19, D1}, {27, BOTH}}, 40, 6, Pattern(1, PinCondition::High),
                   {{19}, {27}}, 27},
        TracerCase{"fall_match", 2, {{0, BOTH}, {17, D2}, {30, LOW}}, 40, 1000, Pattern(0, PinCondition::Falling),
                   {{17}, {30}}, 17},
        TracerCase{"level_from_start", 1, {{0, D1}, {50, LOW}}, 60, 1000, Pattern(0, PinCondition::High), {{50}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

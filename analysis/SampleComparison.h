#pragma once
// Two recordings compared edge by edge, as a test bench compares a capture with a golden one: on
// each compared channel the edges are matched in order, and a pair further apart than the
// tolerance, an edge without a partner, or a level that differs where both begin, is a difference.
// A recording is reduced to its edges as its samples stream past (EdgeTracer), so the comparison
// holds no samples and walks the edges once; times are in samples of the golden recording.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LogicData.h"
#include "PatternSearch.h"

// One channel as its first level and the samples where it changes (sample i differs from i - 1).
struct ChannelTrace {
    bool first = false;
    std::vector<std::uint64_t> edges;
    // The level at a sample, from the edges at or before it.
    bool LevelAt(std::uint64_t sample) const;
};

// A recording as its traces, every channel of it, and the first sample that holds a pattern.
struct RecordingTrace {
    std::uint64_t samples = 0;
    std::vector<ChannelTrace> channels;
    std::optional<std::uint64_t> patternAt;
};

// Reduces units, as a reader hands them on, to a recording's traces; with a pattern, notes the
// first sample that holds it.
class EdgeTracer {
public:
    EdgeTracer(const LogicData& shape, std::optional<SamplePattern> pattern = std::nullopt);
    void Units(std::span<const std::uint8_t> units);
    void Repeats(std::span<const std::uint8_t> unit, std::uint64_t count);
    const RecordingTrace& Trace() const { return trace_; }

private:
    void Sample(const std::uint8_t* unit);
    // The bytes at the start of these units that repeat the previous sample (whole units).
    std::size_t SameAsPrevious(std::span<const std::uint8_t> units) const;
    bool Level(const std::uint8_t* unit, int channel) const { return (unit[channel / 8] >> (channel % 8)) & 1; }

    std::size_t unitSize_;
    std::optional<SamplePattern> pattern_;
    std::vector<std::uint8_t> previous_;
    RecordingTrace trace_;
};

struct ComparedChannel {
    int golden = 0;  // the channel's index in each recording
    int found = 0;
    std::string name;
};

struct ComparisonFrame {
    // Samples of the golden recording per sample of the other (their rates' ratio; 1 when either
    // has no rate), and the two samples that line up.
    double scale = 1;
    std::uint64_t goldenAnchor = 0;
    std::uint64_t foundAnchor = 0;
    double tolerance = 0;  // in golden samples
};

// Where the recordings part: the sample in each (of a moved edge, where each has it; otherwise
// the same moment), and the levels at the first of them.
struct SampleDifference {
    std::string channel;
    std::uint64_t goldenSample = 0;
    std::uint64_t foundSample = 0;
    bool expected = false;  // the golden level there
    bool found = false;     // the other's level there
    enum class Kind { Level, Moved, Missing, Extra } kind = Kind::Moved;
};

// The first difference over the channels (the earliest in time), or none. Only the span both
// recordings cover, once lined up, is compared.
std::optional<SampleDifference> FirstDifference(const RecordingTrace& golden, const RecordingTrace& found,
                                                const std::vector<ComparedChannel>& channels,
                                                const ComparisonFrame& frame);

// The first edge over these channels of a recording; none when they never change.
std::optional<std::uint64_t> FirstEdge(const RecordingTrace& trace, const std::vector<int>& channels);

// "an edge is missing", "an extra edge", "the edge moved", "the level differs".
const char* DifferenceKindText(SampleDifference::Kind kind);

#pragma once
// Two recordings compared edge by edge, as a test bench compares a capture with a golden one: on
// each compared channel the edges are matched in order, and a pair further apart than the
// tolerance, an edge without a partner, or a level that differs where both begin, is a difference.
// The walk is linear in the samples and edges; times are in samples of the golden recording.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LogicData.h"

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

// The samples of a channel where its level changes (sample i differs from sample i - 1).
std::vector<std::uint64_t> ChannelEdges(const LogicData& data, int channel);

// The first difference over the channels (the earliest in time), or none. Only the span both
// recordings cover, once lined up, is compared.
std::optional<SampleDifference> FirstDifference(const LogicData& golden, const LogicData& found,
                                                const std::vector<ComparedChannel>& channels,
                                                const ComparisonFrame& frame);

// "an edge is missing", "an extra edge", "the edge moved", "the level differs".
const char* DifferenceKindText(SampleDifference::Kind kind);

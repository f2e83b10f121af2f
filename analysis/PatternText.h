#pragma once
// The overview's pattern written as text, for the command line: "D1=rise,D6=1". Each item names a
// channel by the capture's name for it and gives its condition: 0 or low, 1 or high, x (either),
// rise (↑) or fall (↓). A channel left out may be either; at most one channel takes an edge, as
// in the overview's pattern bar.
#include <string>
#include <string_view>
#include <vector>

#include "PatternSearch.h"

struct ParsedPattern {
    SamplePattern pattern;
    std::string error;  // one line; empty when the text was taken
    bool Ok() const { return error.empty(); }
};

ParsedPattern ParsePatternText(std::string_view text, const std::vector<std::string>& channelNames);

#pragma once
// Two runs of the decoders compared annotation by annotation, in order: alike when row and text
// are equal and the starts lie within the tolerance. The listing reads like a unified diff: the
// golden run's annotations that the other lacks with '-', the other's extra ones with '+', and
// one annotation of context around each difference.
#include <cstdint>
#include <string>
#include <vector>

struct DecodedLine {
    double start = 0;          // in golden samples (the other run's converted)
    std::uint64_t sample = 0;  // the start as its own run counts it
    std::string row;           // "uart-1.rx-data"
    std::string text;
};

struct DiffLine {
    char mark = ' ';  // ' ', '-', '+'; '@' starts a part of the listing after a gap
    DecodedLine line;
};

// Empty when the runs are alike.
std::vector<DiffLine> DiffAnnotations(const std::vector<DecodedLine>& golden, const std::vector<DecodedLine>& found,
                                      double tolerance);

#pragma once
// The time ruler over the overview's traces: tick steps of 1, 2 or 5 times a power of ten, far
// enough apart for their labels, in the unit that the step calls for (ns, µs, ms, s), moved up a
// unit while the labels would run to four digits before the separator and the step still fits in
// three decimals ("15.1 ms", not "15100 µs").
#include <string>
#include <vector>

struct RulerTick {
    int x = 0;  // pixel column from the left edge of the traces
    bool major = false;
    std::string label;  // major ticks only: "2 ms", "15,1 ms"
};

struct TimeRuler {
    // The step between major ticks: mantissa (1, 2 or 5) times 10^exponent µs (samples for a
    // ruler in samples).
    int mantissa = 1;
    int exponent = 0;
    std::string unit;  // "ns", "µs", "ms" or "s"; empty for a ruler in samples
    int decimals = 0;  // of every label
    std::vector<RulerTick> ticks;  // left to right, within 0 .. columns-1

    double StepUs() const;
};

// The ruler for the time from firstUs over spanUs shown on `columns` pixel columns, its major ticks
// at least minLabelGap columns apart, labels written with `separator` as the decimal separator.
TimeRuler MakeTimeRuler(double firstUs, double spanUs, int columns, int minLabelGap, const std::string& separator);

// The same in samples, for a capture without a rate: steps of whole samples, labels the sample
// numbers ("1500000").
TimeRuler MakeSampleRuler(double firstSample, double sampleCount, int columns, int minLabelGap);

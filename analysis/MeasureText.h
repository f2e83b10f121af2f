#pragma once
// Texts of the measurements: times and frequencies with a unit prefix, the cursor readout and
// the per-channel table, which also copies out as tab-separated text.
#include <string>
#include <vector>

#include "ChannelMeasurements.h"

// Four significant digits with the prefix that keeps 1 to 999 before the separator:
// "850.0 ns", "12.34 µs", "1.500 ms", "2.000 s"; "100.0 kHz", "1.000 MHz".
std::string FormatDuration(double micros, const std::string& separator);
std::string FormatFrequency(double hertz, const std::string& separator);
// "37.5 %"
std::string FormatPercent(double share, const std::string& separator);

// "A: 100  B: 250  Δt = 100.0 µs  1/Δt = 10.00 kHz  样本数: 150"; a cursor not placed reads "—".
std::string CursorReadout(std::optional<int> a, std::optional<int> b, double periodUs, const std::string& separator);

struct MeasurementTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // one per channel, its name first
};
// A value that cannot be measured (one rising edge, no whole pulse) reads "—".
MeasurementTable MakeMeasurementTable(const ChannelNames& names, const ChannelMeasurements& measurements,
                                      double periodUs, const std::string& separator);
// The header and the rows, cells separated by tabs, one line each.
std::string TableAsText(const MeasurementTable& table);

#pragma once
// Texts of the measurements: times and frequencies with a unit prefix, the cursor readout and
// the per-channel table, which also copies out as tab-separated text.
#include <span>
#include <string>
#include <vector>

#include "ChannelMeasurements.h"

// Times and rates are Units.h's FormatTimeUs and FormatRateHz: four significant digits with the
// prefix that keeps 1 to 999 before the separator ("850.0 ns", "12.34 µs"; "100.0 kHz").
// "37.5 %"
std::string FormatPercent(double share, const std::string& separator);

// "150 样本": a span of a capture without a rate.
std::string SampleCountText(int samples);

// "A: 100  B: 250  Δt = 100.0 µs  1/Δt = 10.00 kHz  样本数: 150"; a cursor not placed reads "—".
// A period of 0 (no rate) gives the samples only: "A: 100  B: 250  样本数: 150".
std::string CursorReadout(std::optional<int> a, std::optional<int> b, double periodUs, const std::string& separator);

struct MeasurementTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // one per channel, its name first
};
// A row per measurement, channel 1 first, named by `names` ("D<n>" past their end). A value that
// cannot be measured (one rising edge, no whole pulse) reads "—"; without a rate (period 0)
// pulses are given in samples and frequencies are not given.
MeasurementTable MakeMeasurementTable(std::span<const std::string> names, std::span<const ChannelMeasurement> measurements,
                                      double periodUs, const std::string& separator);
// The header and the rows, cells separated by tabs, one line each.
std::string TableAsText(const MeasurementTable& table);

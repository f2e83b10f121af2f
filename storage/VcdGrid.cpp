/*
 * Chooses a VCD timescale unit from a capture's sample period, turns sample indices into
 * timestamps in that unit, and prints or parses timescale text. Of must run first, since Time and
 * TimescaleText read the unit it sets.
 */
#include "VcdGrid.h"

#include <cmath>

#include "SampleTimes.h"

namespace {
// Coarsest unit written: 1 s.
constexpr std::int64_t MAX_UNIT_NS = 1'000'000'000;
}  // namespace

VcdGrid VcdGrid::Of(const SamplingSetting& sampling)
{
    VcdGrid grid;
    grid.sampling = sampling;
    // The unit grows tenfold while the period stays a whole multiple, up to 1 s. A 2500 ns period
    // gives 100 ns, because 2500 % 1000 != 0.
    if (const std::int64_t period = WholePeriodNs(sampling); period > 0)
        while (grid.unitNs < MAX_UNIT_NS && period % (grid.unitNs * 10) == 0)
            grid.unitNs *= 10;
    return grid;
}

std::int64_t VcdGrid::Time(std::int64_t index) const
{
    if (unitNs == 1)
        return SampleTimeNs(sampling, index);
    // Of made unitNs divide the period exactly, so this is integer arithmetic. With 2500 ns and
    // 100 ns, sample i is at i * 25.
    return index * (WholePeriodNs(sampling) / unitNs);
}

std::string VcdGrid::TimescaleText() const
{
    const char* units[] = {"ns", "us", "ms", "s"};
    std::int64_t magnitude = unitNs;
    int unit = 0;
    // Steps down by thousands, so 100000 ns is written "100 us".
    while (magnitude >= 1000 && unit < 3) {
        magnitude /= 1000;
        ++unit;
    }
    return std::to_string(magnitude) + " " + units[unit];
}

double TimescaleNs(const std::string& magnitude, const std::string& unit)
{
    // Other magnitudes, and units not listed below (which leave scale at 0), both give 0.
    if (magnitude != "1" && magnitude != "10" && magnitude != "100")
        return 0;
    double scale = 0;
    if (unit == "s")
        scale = 1e9;
    else if (unit == "ms")
        scale = 1e6;
    else if (unit == "us")
        scale = 1e3;
    else if (unit == "ns")
        scale = 1;
    else if (unit == "ps")
        scale = 1e-3;
    else if (unit == "fs")
        scale = 1e-6;
    return std::stod(magnitude) * scale;
}

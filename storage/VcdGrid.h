#pragma once
// The VCD time grid of a capture: the timescale and each sample's timestamp in it. The
// writer and the reader of this program's own files both use it, so they agree exactly.
#include <cstdint>
#include <string>

#include "Capture.h"

struct VcdGrid {
    // One timescale unit in nanoseconds: 1 ns, or the coarsest power of ten that the
    // period is a whole multiple of.
    std::int64_t unitNs = 1;
    SamplingSetting sampling;

    static VcdGrid Of(const SamplingSetting& sampling);
    // Timestamp of sample `index`, in units.
    std::int64_t Time(std::int64_t index) const;
    // "1 ns", "100 ns", "1 us", ...
    std::string TimescaleText() const;
};

// A timescale text ("1 ns", "10us", "100 ps") in nanoseconds; 0 when unknown or below 1 ns.
double TimescaleNs(const std::string& magnitude, const std::string& unit);

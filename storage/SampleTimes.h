#pragma once
// When each sample was taken, as the files write it: from the sample's index and the real
// period, never by adding periods up, so the error stays within half a nanosecond.
#include <cstdint>

#include "Capture.h"

// The sample periods a file may give: from 1 ns (below that the timestamps of a VCD would
// merge) to one day. Anything else is a damaged or foreign file that is refused.
inline constexpr double MIN_FILE_PERIOD_US = 1e-3;
inline constexpr double MAX_FILE_PERIOD_US = 86400e6;
inline constexpr bool PeriodFitsFiles(double periodUs)
{
    return periodUs >= MIN_FILE_PERIOD_US && periodUs <= MAX_FILE_PERIOD_US;
}

// Time of sample `index` after sample 0, in nanoseconds, rounded to the nearest one.
std::int64_t SampleTimeNs(const SamplingSetting& sampling, std::int64_t index);

// The real period in whole nanoseconds, or 0 when it is not a whole number of them.
std::int64_t WholePeriodNs(const SamplingSetting& sampling);

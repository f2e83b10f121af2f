#pragma once
// When each sample was taken, as the files write it: from the sample's index and the real
// period, never by adding periods up, so the error stays within half a nanosecond.
#include <cstdint>

#include "capture/Capture.h"

// Time of sample `index` after sample 0, in nanoseconds, rounded to the nearest one.
std::int64_t SampleTimeNs(const SamplingSetting& sampling, std::int64_t index);

// The real period in whole nanoseconds, or 0 when it is not a whole number of them.
std::int64_t WholePeriodNs(const SamplingSetting& sampling);

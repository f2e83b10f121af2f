#include "SampleTimes.h"

#include <cmath>

namespace {
// Periods beyond a day are not written on a nanosecond grid.
constexpr double MAX_WHOLE_NS = 86400e9;
}  // namespace

std::int64_t SampleTimeNs(const SamplingSetting& sampling, std::int64_t index)
{
    if (sampling.timeBase) {
        // ticks of 1/6 µs: index * ticks * 1000 / 6 ns, rounded half up in integers.
        const std::int64_t ticks = PeriodTicks(*sampling.timeBase);
        return (index * ticks * 1000 + TICKS_PER_MICRO / 2) / TICKS_PER_MICRO;
    }
    return std::llround(static_cast<double>(index) * sampling.operatorPeriodUs * 1000.0);
}

std::int64_t WholePeriodNs(const SamplingSetting& sampling)
{
    if (sampling.timeBase) {
        const std::int64_t tickNs = PeriodTicks(*sampling.timeBase) * 1000;
        return tickNs % TICKS_PER_MICRO == 0 ? tickNs / TICKS_PER_MICRO : 0;
    }
    const double ns = sampling.operatorPeriodUs * 1000.0;
    if (!(ns < MAX_WHOLE_NS))
        return 0;
    const double whole = std::round(ns);
    return whole >= 1 && std::fabs(ns - whole) < 1e-6 ? static_cast<std::int64_t>(whole) : 0;
}

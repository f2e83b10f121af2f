/*
 * Turns a clock's setting into a period and rate, and picks the setting a recording is timed at.
 */
#include "SampleClock.h"

double SampleClock::PeriodUs() const
{
    if (!setting)
        return 0;
    return setting->timeBase ? RealPeriodUs(*setting->timeBase) : setting->operatorPeriodUs;
}

double SampleClock::RateHz() const
{
    const double period = PeriodUs();
    // A zero period gives rate 0 instead of dividing by it. For example, 2 µs gives 500000 Hz.
    return period > 0 ? 1e6 / period : 0;
}

SampleClock ClockOf(const std::optional<SamplingSetting>& recorded, double operatorPeriodUs)
{
    if (recorded)
        return {recorded, false};
    if (operatorPeriodUs > 0)
        return {SamplingSetting{operatorPeriodUs, std::nullopt}, true};
    return {std::nullopt, true};
}

// The one rule for the length of a sample.
#include <gtest/gtest.h>

#include "SampleClock.h"

namespace {

// ClockOf prefers the recorded setting: with a time base the period follows from it (7/6 µs here),
// and without one the setting's own figure, 2, is the period. Only when nothing was recorded does
// the operator's period count, and then the clock is rateless.
TEST(SampleClock, RecordedRateFirstThenTheOperatorsPeriod)
{
    const TimeBase sevenTicks{1, 6};  // 7 ticks of 1/6 µs
    const struct {
        const char* what;
        std::optional<SamplingSetting> recorded;
        double operatorPeriodUs;
        double periodUs;
        bool rateless;
    } cases[] = {
        {"the analyzer's real period", SamplingSetting{1, sevenTicks}, 0.66, 7.0 / 6, false},
        {"a file's rate without a time base", SamplingSetting{2, std::nullopt}, 0.66, 2, false},
        {"no rate: the operator's period", std::nullopt, 0.66, 0.66, true},
        {"no rate and no operator's period", std::nullopt, NO_OPERATOR_PERIOD, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SampleClock clock = ClockOf(c.recorded, c.operatorPeriodUs);
        EXPECT_DOUBLE_EQ(clock.PeriodUs(), c.periodUs);
        // A zero period gives a rate of 0 instead of a division by zero, while 7/6 µs gives 1e6 /
        // (7/6), about 857142.86 Hz.
        EXPECT_DOUBLE_EQ(clock.RateHz(), c.periodUs > 0 ? 1e6 / c.periodUs : 0);
        EXPECT_EQ(clock.rateless, c.rateless);
        // A setting exists exactly when the period is positive, so a rateless clock built from the
        // operator's period still carries one.
        EXPECT_EQ(clock.setting.has_value(), c.periodUs > 0);
    }
}

}  // namespace

// The sampling arithmetic: entry text to period, range checks, divider, timer count, label.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SamplingMath.h"

namespace {

// The unit enumerators share values: US and KHZ are both Base, MS and MHZ both Thousandfold. Only
// the mode says which unit is meant.
constexpr auto MODE_PERIOD = SamplingMode::Period, MODE_FREQUENCY = SamplingMode::Frequency;
constexpr auto US = SamplingUnit::Base, MS = SamplingUnit::Thousandfold, KHZ = SamplingUnit::Base,
               MHZ = SamplingUnit::Thousandfold;
constexpr auto VALID = EntryVerdict::Valid;
constexpr auto NAN_TEXT = EntryVerdict::NotANumber;
constexpr auto RANGE = EntryVerdict::OutOfRange;

// Verdicts are compared as text so that a failure names both verdicts.
std::string Verdict(EntryVerdict v)
{
    return v == VALID ? "valid" : v == NAN_TEXT ? "not a number" : "out of range";
}

// The live and setting verdicts are checked separately because they differ for texts like "", "0"
// and "0.1". duration is checked only when the live check passes, and period, prescaler and
// timerCount only when the setting passes.
struct EntryCase {
    SamplingMode mode;
    SamplingUnit unit;
    const char* text;
    EntryVerdict live;
    const char* duration;  // figure of the label when the live check passes
    EntryVerdict setting;
    double period = 0;  // when the setting passes
    int prescaler = 0;
    int timerCount = 0;
};

TEST(SamplingMath, EntryCases)
{
    // The expected counts fit period × 6 / divider, truncated, with dividers 1, 8, 32, 64, 128,
    // 256 and 1024 for codes 1 to 7. For example 0.66 × 6 = 3.96 gives 3, 1000 × 6 / 32 = 187.5
    // gives 187, and 40000 × 6 / 1024 = 234.4 gives 234. 43520 µs is the largest period accepted.
    const EntryCase cases[] = {
        {MODE_PERIOD, US, "0.66", VALID, "21.6262", VALID, 0.66, 1, 3},
        {MODE_PERIOD, US, "0.16", VALID, "5.2427", VALID, 0.16, 1, 0},
        // 0.001 as a long double lies below the double 0.001: 8.19175 becomes 8.1917
        {MODE_PERIOD, US, "0.25", VALID, "8.1917", VALID, 0.25, 1, 1},
        {MODE_PERIOD, US, "0.1", VALID, "3.2767", RANGE},
        {MODE_PERIOD, US, "0", VALID, "0.0000", RANGE},
        {MODE_PERIOD, US, "-0", VALID, "0.0000", RANGE},
        {MODE_PERIOD, US, "", VALID, "0.0000", NAN_TEXT},
        {MODE_PERIOD, US, "  ", NAN_TEXT, "", NAN_TEXT},
        {MODE_PERIOD, US, "abc", NAN_TEXT, "", NAN_TEXT},
        {MODE_PERIOD, US, "-1", RANGE, "", RANGE},
        {MODE_PERIOD, US, "42.5", VALID, "1392.5975", VALID, 42.5, 1, 255},
        {MODE_PERIOD, US, "42.6", VALID, "1395.8742", VALID, 42.6, 2, 31},
        {MODE_PERIOD, US, "100", VALID, "3276.7000", VALID, 100, 2, 75},
        {MODE_PERIOD, US, "340", VALID, "11140.7800", VALID, 340, 2, 255},
        {MODE_PERIOD, US, "43520", VALID, "1426019.8400", VALID, 43520, 7, 255},
        {MODE_PERIOD, US, "43520.001", RANGE, "", RANGE},
        {MODE_PERIOD, MS, "43.52", VALID, "1426019.8400", VALID, 43520, 7, 255},
        {MODE_PERIOD, MS, "43.53", RANGE, "", RANGE},
        {MODE_PERIOD, MS, "1e308", RANGE, "", RANGE},  // the product overflows the double
        {MODE_FREQUENCY, KHZ, "0.025", VALID, "1310680.0000", VALID, 40000, 7, 234},
        {MODE_FREQUENCY, KHZ, "1", VALID, "32767.0000", VALID, 1000, 3, 187},
        // with the double 0.001 the period would be 29411.764705882345879
        {MODE_FREQUENCY, KHZ, "0.034", VALID, "963735.2941", VALID, 29411.764705882353155, 7, 172},
        {MODE_FREQUENCY, KHZ, "6250", VALID, "5.2427", VALID, 0.16, 1, 0},
        {MODE_FREQUENCY, KHZ, "0.022", RANGE, "", RANGE},
        {MODE_FREQUENCY, KHZ, "0", RANGE, "", RANGE},
        {MODE_FREQUENCY, KHZ, "", RANGE, "", NAN_TEXT},
        {MODE_FREQUENCY, KHZ, "-5", RANGE, "", RANGE},
        {MODE_FREQUENCY, KHZ, "abc", NAN_TEXT, "", NAN_TEXT},
        {MODE_FREQUENCY, KHZ, "1e-320", RANGE, "", RANGE},  // the period overflows the double
        {MODE_FREQUENCY, MHZ, "6", VALID, "5.4612", VALID, 1.0 / 6, 1, 0},
        {MODE_FREQUENCY, MHZ, "6.25", VALID, "5.2427", VALID, 0.16, 1, 0},
        {MODE_FREQUENCY, MHZ, "6.26", VALID, "5.2343", RANGE},
        // any mode index but 1 is the period mode
        {static_cast<SamplingMode>(5), MS, "1", VALID, "32767.0000", VALID, 1000, 3, 187},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + " unit " +
                     std::to_string(static_cast<int>(c.unit)) + " text \"" + c.text +
                     "\"");
        // Both checks get the same text and separator, and neither depends on the other.
        const LiveCheck live = CheckEntryLive(c.mode, c.unit, c.text, ".");
        EXPECT_EQ(Verdict(live.verdict), Verdict(c.live));
        if (c.live == VALID) {
            EXPECT_EQ(live.label, std::string("采样总时长为：") + c.duration + "ms");
        }

        const SettingCheck setting = CheckEntryForSetting(c.mode, c.unit, c.text, ".");
        EXPECT_EQ(Verdict(setting.verdict), Verdict(c.setting));
        if (c.setting == VALID) {
            // The period is compared exactly, not with DOUBLE_EQ, because rows like 0.034 kHz pin
            // the exact double.
            EXPECT_EQ(setting.periodUs, c.period);
            EXPECT_EQ(setting.timeBase.prescalerCode, c.prescaler);
            EXPECT_EQ(setting.timeBase.timerCount, c.timerCount);
        }
    }
}

TEST(SamplingMath, UsesTheLocaleSeparator)
{
    // With a "," separator, "0,66" parses and the label is written with a comma, while "0.66" is
    // not a number.
    EXPECT_EQ(CheckEntryLive(MODE_PERIOD, US, "0,66", ",").label, "采样总时长为：21,6262ms");
    EXPECT_EQ(CheckEntryLive(MODE_PERIOD, US, "0.66", ",").verdict, NAN_TEXT);
    EXPECT_EQ(CheckEntryForSetting(MODE_FREQUENCY, MHZ, "6,25", ",").periodUs, 0.16);
}

struct PrescalerCase {
    double period;
    int code;
    int timerCount;
};

// Each bound stays with the lower code at count 255: 42.5 stays on code 1, and the next double
// above it moves to code 2 with count 31.
TEST(SamplingMath, EachBoundKeepsTheLowerCode)
{
    const PrescalerCase cases[] = {
        {0.16, 1, 0},       {0.5, 1, 3},         {42.5, 1, 255},     {std::nextafter(42.5, 100), 2, 31},
        {340, 2, 255},      {340.5, 3, 63},      {1360, 3, 255},     {1360.5, 4, 127},
        {2720, 4, 255},     {2720.5, 5, 127},    {5440, 5, 255},     {5440.5, 6, 127},
        {10880, 6, 255},    {10880.5, 7, 63},    {43520, 7, 255},
    };
    for (const PrescalerCase& c : cases) {
        SCOPED_TRACE("period " + std::to_string(c.period));
        const TimeBase tb = TimeBaseFor(c.period);
        EXPECT_EQ(tb.prescalerCode, c.code);
        EXPECT_EQ(tb.timerCount, c.timerCount);
    }
}

TEST(SamplingMath, TimerCountTruncatesTheUnroundedProduct)
{
    // 6 MHz: the stored period lies just below 1/6, and its exact product with 6 just
    // below 1. Rounded to a double first, the product would be 1.
    const double period = *ToPeriodUs(MODE_FREQUENCY, MHZ, 6);
    // The double product rounds to exactly 1, so TimerCountFor only gets 0 because it works with
    // the exact product.
    ASSERT_EQ(period * 6, 1.0);
    EXPECT_EQ(TimerCountFor(period, 1), 0);
    // 0.66 * 6 lies just below 3.96.
    EXPECT_EQ(TimerCountFor(0.66, 1), 3);
}

TEST(SamplingMath, SettingLogLine)
{
    // The log line gives the timer count before the prescaler code, the reverse of the TimeBase
    // order.
    EXPECT_EQ(SettingLogLine({1, 3}), "设置参数：3 1");
    EXPECT_EQ(SettingLogLine({7, 255}), "设置参数：255 7");
    EXPECT_EQ(SettingLogLine({1, 0}), "设置参数：0 1");
}

}  // namespace

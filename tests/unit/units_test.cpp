// Numbers with units: fixed decimals, SI prefixes, typed values with the field's suffixes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Units.h"

namespace {

TEST(Units, FormatsFixedDecimalsTimesAndRates)
{
    const SiDigits cli{.significant = 6, .dropTrailingZeros = true};
    const struct {
        const char* what;
        std::function<std::string()> text;
        const char* want;
    } cases[] = {
        // One rounding rule: the exact binary value, ties away from zero on either side.
        {"binary tie up", [] { return FormatFixed(0.625L, 2, "."); }, "0.63"},
        {"negative binary tie", [] { return FormatFixed(-0.625L, 2, "."); }, "-0.63"},
        {"tie to an odd integer", [] { return FormatFixed(2.5L, 0, "."); }, "3"},
        {"negative tie to an odd integer", [] { return FormatFixed(-2.5L, 0, "."); }, "-3"},
        {"x.xx5 stored below the half", [] { return FormatFixed(1.005, 2, "."); }, "1.00"},
        {"x.xx5 stored above the half", [] { return FormatFixed(1.165, 2, "."); }, "1.17"},
        {"a carry into the integer", [] { return FormatFixed(9.996L, 2, "."); }, "10.00"},
        {"negative rounding to zero", [] { return FormatFixed(-0.004L, 2, "."); }, "0.00"},
        {"negative", [] { return FormatFixed(-0.66L, 2, ","); }, "-0,66"},
        {"comma locale", [] { return FormatFixed(21.62622L, 4, ","); }, "21,6262"},
        // The prefix the value calls for, four digits.
        {"ns", [] { return FormatTimeUs(0.85, "."); }, "850.0 ns"},
        {"µs", [] { return FormatTimeUs(12.3456, "."); }, "12.35 µs"},
        {"ms after rounding up", [] { return FormatTimeUs(999.96, "."); }, "1.000 ms"},
        {"s", [] { return FormatTimeUs(2.5e6, ","); }, "2,500 s"},
        {"s, no larger prefix", [] { return FormatTimeUs(2e9, "."); }, "2000 s"},
        {"below ns", [] { return FormatTimeUs(0.0005, "."); }, "0.500 ns"},
        {"negative time", [] { return FormatTimeUs(-1500, "."); }, "-1.500 ms"},
        {"zero time", [] { return FormatTimeUs(0, "."); }, "0 s"},
        {"a tie at the fourth digit", [] { return FormatTimeUs(1.0625, "."); }, "1.063 µs"},
        {"a negative tie at the fourth digit", [] { return FormatTimeUs(-1.0625, "."); }, "-1.063 µs"},
        {"mHz", [] { return FormatRateHz(0.5, "."); }, "500.0 mHz"},
        {"Hz", [] { return FormatRateHz(46.5, "."); }, "46.50 Hz"},
        {"kHz", [] { return FormatRateHz(9999.6, "."); }, "10.00 kHz"},
        {"MHz", [] { return FormatRateHz(1.5e6, "."); }, "1.500 MHz"},
        {"GHz", [] { return FormatRateHz(2.5e9, "."); }, "2.500 GHz"},
        {"negative rate", [] { return FormatRateHz(-100000, "."); }, "-100.0 kHz"},
        // tavrel-cli's six digits without trailing zeros.
        {"six digits", [=] { return FormatRateHz(1e6 / (7.0 / 6), ".", cli); }, "857.143 kHz"},
        {"trailing zeros dropped", [=] { return FormatRateHz(1.5e6, ".", cli); }, "1.5 MHz"},
        {"a whole number keeps no separator", [=] { return FormatRateHz(1, ".", cli); }, "1 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text(), c.want) << c.what;
}

TEST(Units, ReadsValuesWithTheFieldsSuffixes)
{
    const struct {
        const char* text;
        Quantity quantity;
        double want;           // in s or Hz
        const char* error;     // a part of the one line, nullptr when read
    } cases[] = {
        {"1500000", Quantity::Rate, 1.5e6, nullptr},
        {"1.5M", Quantity::Rate, 1.5e6, nullptr},
        {"1.5MHz", Quantity::Rate, 1.5e6, nullptr},
        {"1.5mhz", Quantity::Rate, 1.5e6, nullptr},
        {"500k", Quantity::Rate, 5e5, nullptr},
        {"500K", Quantity::Rate, 5e5, nullptr},
        {"2kHz", Quantity::Rate, 2e3, nullptr},
        {"1G", Quantity::Rate, 1e9, nullptr},
        {"2500Hz", Quantity::Rate, 2500, nullptr},
        {" 1.5e3 Hz", Quantity::Rate, 1500, nullptr},
        {"+2k", Quantity::Rate, 2000, nullptr},
        {"-2k", Quantity::Rate, -2000, nullptr},
        {"200ns", Quantity::Time, 200e-9, nullptr},
        {"2us", Quantity::Time, 2e-6, nullptr},
        {"2\u00b5s", Quantity::Time, 2e-6, nullptr},
        {"10MS", Quantity::Time, 10e-3, nullptr},
        {"0.01s", Quantity::Time, 0.01, nullptr},
        {"1m", Quantity::Rate, 0, "m would be milli"},
        {"1\u00b5S", Quantity::Time, 0, "not a number with an optional unit ns, us, ms or s"},
        {"10m", Quantity::Time, 0, "'10m' is not a number"},
        {"Hz", Quantity::Rate, 0, "'Hz' is not a number with an optional unit Hz, k, M or G"},
        {"", Quantity::Rate, 0, "'' is not a number"},
        {"abc", Quantity::Time, 0, "'abc' is not a number"},
        {"1.2.3k", Quantity::Rate, 0, "not a number"},
        {"0x10", Quantity::Rate, 0, "not a number"},
        {"infk", Quantity::Rate, 0, "not a number"},
        {"1e999", Quantity::Rate, 0, "not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedValue got = ParseQuantity(c.text, c.quantity);
        EXPECT_EQ(got.Ok(), c.error == nullptr) << got.error;
        if (c.error == nullptr)
            EXPECT_DOUBLE_EQ(got.value, c.want);
        else
            EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
        EXPECT_EQ(got.error.find('\n'), std::string::npos);
    }
    // Without a suffix the caller's unit counts: kHz for the window's frequency.
    EXPECT_DOUBLE_EQ(ParseQuantity("250", Quantity::Rate, 3).value, 250e3);
    EXPECT_DOUBLE_EQ(ParseQuantity("0.66", Quantity::Time, -6).value, 0.66e-6);
}

// The decimal text keeps the value as typed, for the window's decimal arithmetic.
TEST(Units, MovesTheExponentOfTheTypedNumber)
{
    const struct {
        const char* number;
        int shift;
        const char* want;
    } cases[] = {
        {"2500", -3, "2500e-3"}, {" 1.5e6 ", -3, "1.5e3"}, {"1.5E+2", 3, "1.5E5"},
        {"0.66", 0, "0.66"},     {"1e", 3, "1e"},         {"abc", 3, "abce3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftDecimalExponent(c.number, c.shift), c.want) << c.number;
}

// A cursor's time shows as many digits as tell it from the next sample's, never fewer than four.
TEST(Units, TellsAdjacentSamplesApart)
{
    const struct {
        double value, step;
        int digits;
        const char* text;  // the value written with them, in µs given
    } cases[] = {
        {260313.75, 0.25, 7, "260.3138 ms"},   // the next sample, 260313.99 µs, reads 260.3140 ms
        {260313.75, 1000, 4, "260.3 ms"},     // a coarse clock needs no more than the usual
        {512.5, 0.5, 4, "512.5 µs"},
        {1000.5, 0.5, 5, "1.0005 ms"},       // past a prefix's end: one more
        {0, 0.25, 4, "0 s"},
        {5, 0, 4, "5.000 µs"},               // no step known
        {1e12, 1e-6, 15, nullptr},            // no more than a double holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DigitsToTellApart(c.value, c.step), c.digits);
        if (c.text)
            EXPECT_EQ(FormatTimeUs(c.value, ".", {DigitsToTellApart(c.value, c.step)}), c.text);
    }
}

}  // namespace

#pragma once
// Numbers with units, as both programs write and read them: fixed decimals under one rounding
// rule, times and rates with the SI prefix their size calls for, and values typed with the
// field's suffixes (500k, 1.5MHz, 2us, 10ms).
#include <optional>
#include <string>

// At least one integer digit and exactly `decimals` fraction digits ("0.00", "21,6262"), rounded
// from the exact binary value with ties away from zero; `separator` stands for the point. A value
// that rounds to zero carries no minus sign.
std::string FormatFixed(long double value, int decimals, const std::string& separator);

// How a prefixed value is written: its significant digits, and whether trailing zeros go
// ("1.500 ms" keeps them, "1.5 MHz" drops them).
struct SiDigits {
    int significant = 4;
    bool dropTrailingZeros = false;
};

// A time given in microseconds, in s, ms, µs or ns: the largest prefix that leaves at least 1
// before the separator once rounded ("850.0 ns", "12.34 µs", "1.000 ms", "2.000 s"); 0 is "0 s".
std::string FormatTimeUs(double micros, const std::string& separator, SiDigits digits = {});
// The significant digits that tell `value` from `value` ± `step` (a time and one sample's
// length, in the same unit), and never fewer than the usual four: 260313.75 µs at 0.25 µs a sample
// needs seven ("260.3138 ms"). At most 15, what a double holds.
int DigitsToTellApart(double value, double step);
// A rate given in hertz, in GHz, MHz, kHz, Hz or mHz, chosen the same way ("100.0 kHz", "857.143 kHz").
std::string FormatRateHz(double hertz, const std::string& separator, SiDigits digits = {});

// What a typed value measures: its suffixes and its base unit (s for a time, Hz for a rate).
enum class Quantity { Time, Rate };

// A typed value split into its number and its suffix's power of ten in the base unit: ns −9,
// µs and us −6, ms −3, s 0 for a time; Hz 0, k and kHz 3, M and MHz 6, G and GHz 9 for a rate.
// Suffixes are matched in any case, except µs and a lone M (a lone m would be milli, and is no
// suffix); "mhz" is megahertz. Without a suffix `exponent` is nullopt and `number` the whole text.
struct SplitValue {
    std::string number;
    std::optional<int> exponent;
};
SplitValue SplitSuffix(const std::string& text, Quantity quantity);

// A number's text with its power of ten moved by `shift` ("2500", -3 → "2500e-3"; "1.5e6", -3 →
// "1.5e3"), spaces around it dropped, so that decimal arithmetic sees the value as typed. Text
// that is not a plain number is given back as it came, for the reader's check to refuse.
std::string ShiftDecimalExponent(std::string number, int shift);

// A value read with its suffix, in the base unit; or why it was not.
struct ParsedValue {
    double value = 0;
    std::string error;  // one line; empty when read
    bool Ok() const { return error.empty(); }
};
// Reads a decimal number (a point as separator, an optional exponent, spaces around it) with an
// optional suffix; without one the number counts in 10^defaultExponent of the base unit.
ParsedValue ParseQuantity(const std::string& text, Quantity quantity, int defaultExponent = 0);

#pragma once
// Numbers as the operator types and reads them, with the locale's decimal separator (fixed
// decimals and units: Units.h).
#include <cstdint>
#include <optional>
#include <string>

// Parses an optional sign, digits with an optional separator and fraction, an
// optional exponent, with spaces allowed before and after. Anything else
// (empty, spaces only, hex, "inf", "nan", a second separator, trailing letters,
// a value beyond the range of a double) gives nullopt.
std::optional<double> ParseNumber(const std::string& text, const std::string& separator);

// The fewest digits that read back as the same double ("0.66", "20", "1e-07"), with the
// separator in place of the point.
std::string FormatShortest(double value, const std::string& separator);

// Said wherever a window shows times of a recording without a rate, which every window times at
// the operator's period: "文件无采样率，按设定周期 0.66 µs 计时".
std::string RatelessNote(double operatorPeriodUs, const std::string& separator);

// Two upper-case hexadecimal digits.
std::string FormatHex2(std::uint8_t value);

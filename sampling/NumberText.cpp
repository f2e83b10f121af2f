/*
 * Converts between doubles and the text the operator types or reads, with the decimal separator
 * supplied by the caller. ParseNumber checks the grammar by hand and builds an ASCII copy with '.'
 * as the point, so that std::from_chars, which ignores the locale, does the conversion.
 * FormatShortest goes the other way with std::to_chars and puts the separator back.
 */
#include "NumberText.h"

#include <charconv>

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}

std::optional<double> ParseNumber(const std::string& text, const std::string& separator)
{
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::nullopt;
    // One past the last non-space; the check above already ruled out an all-space text.
    std::size_t end = text.find_last_not_of(' ') + 1;

    // Rebuild the number in the plain form from_chars reads, checking the grammar on the way.
    std::string plain;
    std::size_t i = begin;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        // The sign is kept aside and applied at the end: "-2,5" with separator "," becomes plain
        // "2.5", then -2.5.
        negative = text[i] == '-';
        ++i;
    }
    int digits = 0;
    while (i < end && IsDigit(text[i])) {
        plain += text[i++];
        ++digits;
    }
    if (!separator.empty() && text.compare(i, separator.size(), separator) == 0 && i + separator.size() <= end) {
        i += separator.size();
        plain += '.';
        while (i < end && IsDigit(text[i])) {
            plain += text[i++];
            ++digits;
        }
    }
    // Digits on both sides of the separator count together, so ",5" passes but a lone separator or
    // sign does not.
    if (digits == 0)
        return std::nullopt;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        int expDigits = 0;
        while (i < end && IsDigit(text[i])) {
            plain += text[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;

    double value = 0;
    const char* const first = plain.c_str();
    const char* const last = first + plain.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars reports result_out_of_range for a value beyond a double, which also gives
    // nullopt.
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return negative ? -value : value;
}

std::string FormatHex2(std::uint8_t value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // High nibble first: 0x3C gives "3C".
    return {kHex[value >> 4], kHex[value & 0x0F]};
}

std::string FormatShortest(double value, const std::string& separator)
{
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    // A to_chars failure leaves the text empty.
    std::string text(digits, error == std::errc() ? end : digits);
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, separator);
    return text;
}

std::string RatelessNote(double operatorPeriodUs, const std::string& separator)
{
    return "文件无采样率，按设定周期 " + FormatShortest(operatorPeriodUs, separator) + " µs 计时";
}

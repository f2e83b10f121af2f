/*
 * Writes and reads numbers with units. FormatFixed rounds from the exact decimal expansion of the
 * binary value. Significant uses it to keep a given count of significant digits, and WithPrefix
 * tries prefixes from largest to smallest until the rounded value leads with a nonzero digit, for
 * times given in µs and rates given in Hz. For reading, SplitSuffix matches a unit suffix from an
 * ordered table, and ParseQuantity parses the rest with from_chars and scales it by the suffix's
 * power of ten. ShiftDecimalExponent moves a number's exponent in its text instead.
 */
#include "Units.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

// ---- fixed decimals ---------------------------------------------------------------------------

std::string FormatFixed(long double value, int decimals, const std::string& separator)
{
    // NaN and infinity are settled here, before to_chars, which would otherwise spell them in its
    // own way.
    if (std::isnan(value) || std::isinf(value))
        return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    // The sign is taken apart from the digits and put back only when a nonzero digit survives
    // rounding.
    const bool negative = std::signbit(value);
    const long double magnitude = std::fabs(value);

    // Exact decimal digits of the binary value (far more than a value that can carry a tie at
    // this precision needs), then rounded half away from zero by hand: printf's rounding follows
    // the FPU's mode, which rounds ties to even.
    char buf[6000];
    // 120 fraction digits, so frac[decimals] is the first dropped digit for decimals from 0 to
    // 119.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 120);
    const std::string digits(buf, ec == std::errc() ? ptr : buf);
    const std::size_t point = digits.find('.');
    const std::string intPart = digits.substr(0, point);
    const std::string frac = digits.substr(point + 1);
    // The first dropped digit alone decides, because the expansion is exact. For 0.125 at two
    // decimals it is '5', so the result is 0.13 where ties to even would give 0.12.
    const bool roundUp = frac[static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = intPart + frac.substr(0, static_cast<std::size_t>(decimals));
    if (roundUp) {
        // The carry runs left through nines. For 99.5 at zero decimals, "99" becomes "00", and
        // then a '1' is inserted in front, giving "100".
        int k = static_cast<int>(kept.size()) - 1;
        while (k >= 0 && kept[static_cast<std::size_t>(k)] == '9')
            kept[static_cast<std::size_t>(k--)] = '0';
        if (k >= 0)
            ++kept[static_cast<std::size_t>(k)];
        else
            kept.insert(kept.begin(), '1');
    }
    // Counting the integer digits from kept puts an inserted carry digit before the separator.
    const std::size_t intDigits = kept.size() - static_cast<std::size_t>(decimals);
    std::string out = kept.substr(0, intDigits);
    if (decimals > 0)
        out += separator + kept.substr(intDigits);
    // -0.004 at two decimals gives "0.00", with no minus sign.
    const bool allZero = kept.find_first_not_of('0') == std::string::npos;
    return (negative && !allZero) ? "-" + out : out;
}

// ---- SI prefixes ------------------------------------------------------------------------------

namespace {

// One SI prefix: the divisor that turns the given value into the prefixed unit, and the name
// written before the unit.
struct Prefix {
    double scale;  // units of the given value per prefixed unit
    const char* name;
};

// A magnitude with `significant` digits: as many decimals as the integer digits of the rounded
// value leave (a carry such as 999.96 → "1000" takes one more integer digit); a point as separator.
std::string Significant(double magnitude, int significant)
{
    // Starts by assuming one integer digit and then shrinks the decimals. 9999.5 at four digits
    // gives "9999.500" first; the next pass at zero decimals gives "10000", where the loop stops.
    int decimals = significant - 1;
    std::string text = FormatFixed(magnitude, decimals, ".");
    for (;;) {
        // A text without a point, after zero decimals, counts all of its characters as integer
        // digits.
        const int integerDigits = static_cast<int>(std::min(text.find('.'), text.size()));
        const int wanted = std::max(significant - integerDigits, 0);
        // The decimals only shrink, so the loop ends, and a carry that adds an integer digit is
        // caught on the next pass.
        if (wanted >= decimals)
            return text;
        decimals = wanted;
        text = FormatFixed(magnitude, decimals, ".");
    }
}

template <std::size_t N>
std::string WithPrefix(double value, const std::array<Prefix, N>& prefixes, const char* unit,
                       const std::string& separator, SiDigits digits)
{
    // Zero takes no prefix, so FormatTimeUs(0, ...) gives "0 s".
    if (value == 0)
        return std::string("0 ") + unit;
    // The largest prefix under which the value, rounded, still reads at least 1; the smallest
    // for values below all.
    const Prefix* chosen = &prefixes.back();
    // The tables run from the largest scale down. 0.85 µs reads 0.000, 0.001 and 0.850 under s, ms
    // and µs, so ns is chosen.
    for (const Prefix& p : prefixes)
        if (Significant(std::fabs(value) / p.scale, digits.significant)[0] != '0') {
            chosen = &p;
            break;
        }
    std::string text = Significant(std::fabs(value) / chosen->scale, digits.significant);
    // Trimming is done only after a point, so "1000" keeps its zeros. "1.500" becomes "1.5" and
    // "2.000" becomes "2".
    if (digits.dropTrailingZeros && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    // The separator goes in last, so the searches for '.' above work whatever the separator is.
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, separator);
    // A value that rounds to all zeros, as under the smallest prefix, carries no minus sign.
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + text + " " + chosen->name + unit;
}

// The scales are in µs per unit, because FormatTimeUs receives microseconds; the rate scales are
// in Hz.
constexpr std::array<Prefix, 4> TIME_PREFIXES{{{1e6, ""}, {1e3, "m"}, {1, "µ"}, {1e-3, "n"}}};
constexpr std::array<Prefix, 5> RATE_PREFIXES{{{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""}, {1e-3, "m"}}};

}  // namespace

// The digit count is the decimal exponent of the value, minus that of the step, plus one:
// 260313.75 and 0.25 give 5 - (-1) + 1.
int DigitsToTellApart(double value, double step)
{
    constexpr int USUAL = SiDigits{}.significant, MOST = 15;
    // !(step > 0) also refuses a NaN step.
    if (value == 0 || !(step > 0) || !std::isfinite(value) || !std::isfinite(step))
        return USUAL;
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) -
                       static_cast<int>(std::floor(std::log10(step))) + 1;
    return std::clamp(digits, USUAL, MOST);
}

std::string FormatTimeUs(double micros, const std::string& separator, SiDigits digits)
{
    return WithPrefix(micros, TIME_PREFIXES, "s", separator, digits);
}

std::string FormatRateHz(double hertz, const std::string& separator, SiDigits digits)
{
    return WithPrefix(hertz, RATE_PREFIXES, "Hz", separator, digits);
}

// ---- typed values -----------------------------------------------------------------------------

namespace {

struct Suffix {
    std::string_view text;
    bool caseSensitive;
    int exponent;
};

// Longest first, so that "ms" wins over "s" and "kHz" over "Hz".
constexpr std::array<Suffix, 5> TIME_SUFFIXES{{
    {"us", false, -6}, {"ms", false, -3}, {"\u00b5s", true, -6}, {"ns", false, -9}, {"s", false, 0}}};
// Table order decides the match: "kHz" is tried before "Hz" and "k". A lone "G" matches in any
// case, but a lone "M" only as an upper-case M.
constexpr std::array<Suffix, 7> RATE_SUFFIXES{{{"kHz", false, 3},
                                               {"MHz", false, 6},
                                               {"GHz", false, 9},
                                               {"Hz", false, 0},
                                               {"k", false, 3},
                                               {"M", true, 6},
                                               {"G", false, 9}}};

// Case folding uses tolower byte by byte, which covers ASCII letters only.
bool EndsWith(const std::string& text, std::string_view suffix, bool caseSensitive)
{
    if (text.size() < suffix.size())
        return false;
    const std::string_view tail = std::string_view(text).substr(text.size() - suffix.size());
    if (caseSensitive)
        return tail == suffix;
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Trims spaces only, not tabs. A text of nothing but spaces gives an empty string.
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

std::string NotANumber(const std::string& text, Quantity quantity)
{
    // A rate ending in a lower-case m, such as "5m", gets its own message, since no rate suffix
    // matches it.
    if (quantity == Quantity::Rate && EndsWith(text, "m", true))
        return "'" + text + "' is not a rate: m would be milli; write M or MHz for megahertz (e.g. 1M, 1.5MHz)";
    return "'" + text + "' is not a number" +
           (quantity == Quantity::Time ? std::string(" with an optional unit ns, us, ms or s (e.g. 200ns, 2us, 10ms)")
                                       : std::string(" with an optional unit Hz, k, M or G (e.g. 500k, 1.5MHz)"));
}

}  // namespace

SplitValue SplitSuffix(const std::string& text, Quantity quantity)
{
    // The first suffix in table order wins. The number keeps its spaces: "1.5 MHz" splits into
    // "1.5 " and 6.
    const auto split = [&](const auto& suffixes) -> SplitValue {
        for (const Suffix& s : suffixes)
            if (EndsWith(text, s.text, s.caseSensitive))
                return {text.substr(0, text.size() - s.text.size()), s.exponent};
        return {text, std::nullopt};
    };
    return quantity == Quantity::Time ? split(TIME_SUFFIXES) : split(RATE_SUFFIXES);
}

std::string ShiftDecimalExponent(std::string number, int shift)
{
    // A zero shift gives the text back untouched, without trimming.
    if (shift == 0)
        return number;
    number = Trimmed(number);
    if (number.empty())
        return number;
    const std::size_t e = number.find_first_of("eE");
    // With no exponent, one is appended: " 7 " with shift 3 gives "7e3".
    if (e == std::string::npos)
        return number + "e" + std::to_string(shift);
    const std::string exponent = number.substr(e + 1);
    // Six characters at most keep the parsed exponent within int range. Any other character means
    // the text is not a plain number.
    if (exponent.empty() || exponent.size() > 6 || exponent.find_first_not_of("+-0123456789") != std::string::npos)
        return number;
    int value = 0;
    const char* const digits = exponent.c_str();
    const char* const last = digits + exponent.size();
    // from_chars refuses a leading '+', so it is skipped.
    const auto [end, ec] = std::from_chars(digits + (exponent[0] == '+' ? 1 : 0), last, value);
    if (ec != std::errc() || end != last)
        return number;
    // The mantissa and the 'e' or 'E' stay as typed: "1.5E6" with shift -3 gives "1.5E3".
    return number.substr(0, e + 1) + std::to_string(value + shift);
}

ParsedValue ParseQuantity(const std::string& text, Quantity quantity, int defaultExponent)
{
    const SplitValue split = SplitSuffix(text, quantity);
    std::string number = Trimmed(split.number);
    // A leading '+' is removed, because from_chars would refuse it.
    if (number.starts_with('+'))
        number.erase(0, 1);
    double value = 0;
    const char* const first = number.c_str();
    const char* const last = first + number.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // Checking end against last refuses trailing text such as "12abc" or "1 2". The error quotes
    // the text as the user gave it.
    if (number.empty() || ec != std::errc() || end != last || !std::isfinite(value))
        return {0, NotANumber(text, quantity)};
    // Divided by an exact power of ten rather than multiplied by an inexact one: "2us" is 2e-6.
    const int exponent = split.exponent.value_or(defaultExponent);
    // Without a suffix, defaultExponent applies: ParseQuantity("500", Quantity::Rate, 3) gives
    // 500000.
    value = exponent >= 0 ? value * std::pow(10.0, exponent) : value / std::pow(10.0, -exponent);
    return {value, {}};
}

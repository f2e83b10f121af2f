/*
 * Turns command-line sampling values into the period and timer setting the window computes. A unit
 * suffix is split off and the number rescaled into the window's us/ms or kHz/MHz unit, then
 * CheckEntryForSetting decides. A refusal carries the window's message plus an English explanation
 * from NotANumberText or RangeText. ParseSampleRateArgument wraps the frequency parse for rates
 * that default to Hz and rewrites those explanations. For an accepted value, OtherRateNote
 * compares the period asked with the period the chosen timer setting really gives.
 */
#include "SamplingArgument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "Units.h"

namespace {

std::string Lower(std::string s)
{
    // The lambda takes unsigned char so bytes above 0x7f never reach tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool EndsWith(const std::string& text, const std::string& suffix, bool caseSensitive)
{
    if (text.size() < suffix.size())
        return false;
    const std::string tail = text.substr(text.size() - suffix.size());
    return caseSensitive ? tail == suffix : Lower(tail) == Lower(suffix);
}

// The one range of what was given: periods for a period, frequencies for a frequency or a rate.
std::string RangeText(SamplingMode mode, const char* what = "a frequency")
{
    // Both ranges come from the period bounds: the lowest frequency is 1e6 / MAX_PERIOD_US Hz and
    // the highest 1 / MIN_PERIOD_US MHz, since one over a period in us is a frequency in MHz.
    if (mode == SamplingMode::Period)
        return "the analyzer takes a period of " + NumberText(MIN_PERIOD_US) + " us to " +
               NumberText(MAX_PERIOD_US / 1000) + " ms";
    return std::string("the analyzer takes ") + what + " of " + NumberText(1e6 / MAX_PERIOD_US, 4) + " Hz to " +
           NumberText(1 / MIN_PERIOD_US) + " MHz";
}

std::string NotANumberText(SamplingMode mode, const std::string& text)
{
    // The check is case-sensitive, so only a lowercase trailing m gets the milli hint.
    if (mode == SamplingMode::Frequency && EndsWith(text, "m", true))
        return "'" + text + "' is not a frequency: m would be milli; write M or MHz for megahertz (e.g. 1M, 1.5MHz)";
    return "'" + text + "' is not a number" +
           (mode == SamplingMode::Period
                ? std::string(" with an optional unit ns, us, ms or s (e.g. 0.66us, 2us, 10ms); without one, us")
                : std::string(" with an optional unit Hz, k or kHz, M or MHz (e.g. 500k, 1M, 1.5MHz); without one, kHz"));
}

}  // namespace

std::string NumberText(double value, int precision)
{
    std::ostringstream s;
    s.precision(precision);
    s << value;
    return s.str();
}

std::string RateText(double hz)
{
    return FormatRateHz(hz, ".", {.significant = 6, .dropTrailingZeros = true});
}

SamplingArgument ParseSamplingArgument(SamplingMode mode, const std::string& text)
{
    // The suffix's power of ten moves the number to the window's unit that holds it (us or ms, kHz
    // or MHz), so that the window's arithmetic sees the decimal value itself: "2500Hz" is 2500e-3 kHz.
    const SplitValue split = SplitSuffix(text, mode == SamplingMode::Period ? Quantity::Time : Quantity::Rate);
    std::string number = text;
    SamplingUnit unit = SamplingUnit::Base;
    if (split.exponent) {
        const int baseExponent = mode == SamplingMode::Period ? -6 : 3;  // us, kHz
        // A unit three or more powers of ten above the base picks the window's larger unit. For a
        // period, 200ns has exponent -9, stays in us and shifts by -3 to 0.2. 10ms has exponent
        // -3, goes to ms with no shift. 0.01s has exponent 0, goes to ms and shifts by 3 to 10.
        const bool thousandfold = *split.exponent >= baseExponent + 3;
        unit = thousandfold ? SamplingUnit::Thousandfold : SamplingUnit::Base;
        number = ShiftDecimalExponent(split.number, *split.exponent - baseExponent - (thousandfold ? 3 : 0));
    }
    // The command line is not localised: the decimal separator is always a point.
    const SettingCheck check = CheckEntryForSetting(mode, unit, number, ".");
    SamplingArgument result;
    result.mode = mode;
    switch (check.verdict) {
    case EntryVerdict::Valid:
        result.ok = true;
        result.periodUs = check.periodUs;
        result.timeBase = check.timeBase;
        break;
    case EntryVerdict::NotANumber:
        result.message = MSG_NOT_A_NUMBER;
        result.explanation = NotANumberText(mode, text);
        break;
    case EntryVerdict::OutOfRange:
        result.message = MSG_OUT_OF_RANGE;
        result.explanation = "'" + text + "' is out of range: " + RangeText(mode);
        break;
    }
    return result;
}

SamplingArgument ParseSampleRateArgument(const std::string& text)
{
    // A number without a unit is in Hz here, where the window's frequency counts in kHz.
    const std::size_t last = text.find_last_not_of(' ');
    // A value whose last non-space character is a digit or point has no unit, so Hz is appended:
    // "1000000" is parsed as 1000000Hz, while "250k" is parsed as typed. An empty or all-space
    // text is not treated as bare.
    const bool bare = last != std::string::npos && (std::isdigit(static_cast<unsigned char>(text[last])) || text[last] == '.');
    SamplingArgument rate = ParseSamplingArgument(SamplingMode::Frequency, bare ? text + "Hz" : text);
    // The explanations are rebuilt with the text as the user typed it, not with the appended Hz,
    // and they speak of a sample rate rather than a frequency.
    if (rate.message == MSG_OUT_OF_RANGE)
        rate.explanation = "'" + text + "' is out of range: " + RangeText(SamplingMode::Frequency, "a sample rate");
    else if (rate.message == MSG_NOT_A_NUMBER)
        rate.explanation = EndsWith(text, "m", true)
                               ? NotANumberText(SamplingMode::Frequency, text)
                               : "'" + text + "' is not a rate: a number with an optional unit Hz, k or kHz, M or MHz " +
                                     "(e.g. 250k, 1M, 100kHz); without one, Hz";
    return rate;
}

std::string RefusedSamplingLine(const SamplingArgument& refused)
{
    return refused.explanation + " (the window says: " + refused.message + ")";
}

std::optional<std::string> OtherRateNote(const SamplingArgument& accepted)
{
    const double realUs = RealPeriodUs(accepted.timeBase);
    // A relative tolerance of one part in 1e9 absorbs rounding, so a period the timer reaches
    // exactly gives no note.
    if (std::fabs(realUs - accepted.periodUs) <= 1e-9 * accepted.periodUs)
        return std::nullopt;
    const std::string asked = accepted.mode == SamplingMode::Frequency
                                  ? "not at the " + RateText(1e6 / accepted.periodUs) + " asked"
                                  : "not every " + NumberText(accepted.periodUs) + " us as asked";
    return "the analyzer samples at " + RateText(1e6 / realUs) + " (every " + NumberText(realUs) + " us), " + asked +
           ": its timer counts in steps of " +
           NumberText(static_cast<double>(PrescalerDivider(accepted.timeBase.prescalerCode)) / TICKS_PER_MICRO) +
           " us";
}

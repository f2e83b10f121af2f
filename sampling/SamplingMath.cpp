/*
 * Turns the operator's mode, unit and entry text into a sampling period, then into the analyzer's
 * prescaler code and timer count. Both entry checks take the same path: parse the text, convert it
 * through EntryPeriod, then test the period against a range. The live check ends with the duration
 * label, while the setting check also fills in the time base. Only a failing step writes the
 * verdict, so a result left untouched stays Valid.
 */
#include "SamplingMath.h"

#include <cmath>

#include "NumberText.h"
#include "Units.h"

namespace {
// Longest period of a code: 255 timer ticks (the 8-bit timer count); a longer one needs the next code.
constexpr double UpperPeriodUs(std::uint8_t code) { return 255.0 * PrescalerDivider(code) / TICKS_PER_MICRO; }

// Parsed entry converted into a period; nullopt with the verdict when that fails.
std::optional<double> EntryPeriod(SamplingMode mode, SamplingUnit unit, const std::optional<double>& value, EntryVerdict& verdict)
{
    // A parse failure is kept apart from a conversion failure, so the caller gets NotANumber
    // rather than OutOfRange.
    if (!value) {
        verdict = EntryVerdict::NotANumber;
        return std::nullopt;
    }
    std::optional<double> period = ToPeriodUs(mode, unit, *value);
    if (!period)
        verdict = EntryVerdict::OutOfRange;
    return period;
}

// Written so that NaN fails too.
bool Within(double period, double low, double high) { return period >= low && period <= high; }
}  // namespace

std::optional<double> ToPeriodUs(SamplingMode mode, SamplingUnit unit, double value)
{
    double v = value;
    if (mode == SamplingMode::Frequency) {
        // Written as !(v > 0) so that zero, negatives and NaN all stop here, before the division.
        if (!(v > 0))
            return std::nullopt;
        if (unit == SamplingUnit::Base) {
            // Example: 500 kHz becomes 0.5 MHz, and then a period of 1 / 0.5 = 2 us.
            v = static_cast<double>(static_cast<long double>(v) * 0.001L);  // kHz -> MHz
        }
        v = static_cast<double>(1.0L / static_cast<long double>(v));  // MHz -> us
        return v;
    }
    // A period entry is taken as given; a negative one is left for the range checks to refuse.
    if (unit == SamplingUnit::Thousandfold)
        v = static_cast<double>(static_cast<long double>(v) * 1000.0L);  // ms -> us
    return v;
}

std::uint8_t ChoosePrescalerCode(double periodUs)
{
    // The bounds belong to the lower code; the last code takes the rest up to MAX_PERIOD_US.
    std::uint8_t code = MIN_PRESCALER_CODE;
    // The code goes up while the period is longer than the current code's longest, so a period
    // exactly at UpperPeriodUs stays with the lower code.
    while (code < MAX_PRESCALER_CODE && periodUs > UpperPeriodUs(code))
        ++code;
    return code;
}

std::uint8_t TimerCountFor(double periodUs, std::uint8_t prescalerCode)
{
    const long double ticks = static_cast<long double>(periodUs) * TICKS_PER_MICRO / PrescalerDivider(prescalerCode);
    return static_cast<std::uint8_t>(std::trunc(ticks));
}

TimeBase TimeBaseFor(double periodUs)
{
    const std::uint8_t code = ChoosePrescalerCode(periodUs);
    return {code, TimerCountFor(periodUs, code)};
}

std::string DurationLabel(double periodUs, const std::string& separator)
{
    // Example: 0.66 us gives 0.66 × 32767 × 0.001, about 21.626 ms, before FormatFixed gives it
    // four decimals.
    const long double durationMs = static_cast<long double>(periodUs) * DURATION_PERIODS * 0.001L;
    return std::string(DURATION_PREFIX) + FormatFixed(durationMs, 4, separator) + DURATION_SUFFIX;
}

std::string SettingLogLine(const TimeBase& timeBase)
{
    return std::string(SETTING_LOG_PREFIX) + std::to_string(timeBase.timerCount) + " " +
           std::to_string(timeBase.prescalerCode);
}

LiveCheck CheckEntryLive(SamplingMode mode, SamplingUnit unit, const std::string& text, const std::string& separator)
{
    LiveCheck result;
    // An empty entry is 0. In period mode it passes the live range, whose lower bound is 0, so a
    // cleared field still gets a label. In frequency mode it gives OutOfRange.
    const std::optional<double> value = text.empty() ? std::optional<double>(0.0) : ParseNumber(text, separator);
    const std::optional<double> period = EntryPeriod(mode, unit, value, result.verdict);
    if (!period)
        return result;
    if (!Within(*period, MIN_LIVE_PERIOD_US, MAX_PERIOD_US)) {
        result.verdict = EntryVerdict::OutOfRange;
        return result;
    }
    result.label = DurationLabel(*period, separator);
    return result;
}

SettingCheck CheckEntryForSetting(SamplingMode mode, SamplingUnit unit, const std::string& text, const std::string& separator)
{
    SettingCheck result;
    const std::optional<double> period = EntryPeriod(mode, unit, ParseNumber(text, separator), result.verdict);
    if (!period)
        return result;
    // The stricter MIN_PERIOD_US applies here: 0.1 us passes the live check but is OutOfRange for
    // the setting.
    if (!Within(*period, MIN_PERIOD_US, MAX_PERIOD_US)) {
        result.verdict = EntryVerdict::OutOfRange;
        return result;
    }
    // periodUs and timeBase are set only after every check has passed, so a failed result keeps
    // their defaults.
    result.periodUs = *period;
    result.timeBase = TimeBaseFor(*period);
    return result;
}

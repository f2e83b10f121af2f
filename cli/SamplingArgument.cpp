#include "SamplingArgument.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace {
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string RangeText()
{
    char text[160];
    std::snprintf(text, sizeof text, "the period must be %g us to %g ms, the frequency %.2f Hz to %g MHz", MIN_PERIOD_US,
                  MAX_PERIOD_US / 1000, 1e6 / MAX_PERIOD_US, 1 / MIN_PERIOD_US);
    return text;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

SamplingArgument ParseSamplingArgument(SamplingMode mode, const std::string& text)
{
    const std::array<const char*, 2> units =
        mode == SamplingMode::Period ? std::array<const char*, 2>{UNIT_US, UNIT_MS} : std::array<const char*, 2>{UNIT_KHZ, UNIT_MHZ};
    std::string number = text;
    SamplingUnit unit = SamplingUnit::Base;
    const std::string lower = Lower(text);
    for (int u = 0; u < 2; ++u) {
        if (EndsWith(lower, Lower(units[static_cast<std::size_t>(u)]))) {
            number = text.substr(0, text.size() - std::char_traits<char>::length(units[static_cast<std::size_t>(u)]));
            unit = static_cast<SamplingUnit>(u);
            break;
        }
    }
    // The command line is not localised: the decimal separator is always a point.
    const SettingCheck check = CheckEntryForSetting(mode, unit, number, ".");
    SamplingArgument result;
    switch (check.verdict) {
    case EntryVerdict::Valid:
        result.ok = true;
        result.periodUs = check.periodUs;
        result.timeBase = check.timeBase;
        break;
    case EntryVerdict::NotANumber:
        result.message = MSG_NOT_A_NUMBER;
        result.explanation = "'" + text + "' is not a number" +
                             (mode == SamplingMode::Period ? " with an optional unit us or ms (e.g. 0.66us, 1.5ms)"
                                                  : " with an optional unit kHz or MHz (e.g. 25kHz, 1.5MHz)");
        break;
    case EntryVerdict::OutOfRange:
        result.message = MSG_OUT_OF_RANGE;
        result.explanation = "'" + text + "' is out of range: " + RangeText();
        break;
    }
    return result;
}

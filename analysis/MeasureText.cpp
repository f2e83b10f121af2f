#include "MeasureText.h"

#include <cmath>
#include <cstdio>

namespace {

const std::string NONE = "—";

std::string Fixed(double value, int decimals, const std::string& separator)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (const auto dot = s.find('.'); dot != std::string::npos)
        s.replace(dot, 1, separator);
    return s;
}

struct Prefix {
    double scale;  // units per prefixed unit
    const char* name;
};

// Four significant digits in the largest prefix that leaves at least 1 before the separator.
std::string WithPrefix(double value, const Prefix* prefixes, int count, const char* unit, const std::string& separator)
{
    if (value == 0)
        return std::string("0 ") + unit;
    int chosen = count - 1;  // the smallest prefix, for values below all others
    for (int i = 0; i < count; ++i) {
        // Rounded to four digits first, so 999.96 becomes "1.000 k" and not "1000 ".
        const double scaled = std::fabs(value) / prefixes[i].scale;
        const int digits = scaled >= 100 ? 1 : scaled >= 10 ? 2 : 3;
        if (std::round(scaled * std::pow(10, digits)) / std::pow(10, digits) >= 1) {
            chosen = i;
            break;
        }
    }
    const double scaled = value / prefixes[chosen].scale;
    const double magnitude = std::fabs(scaled);
    const int decimals = magnitude >= 99.995 ? 1 : magnitude >= 9.9995 ? 2 : 3;
    return Fixed(scaled, decimals, separator) + " " + prefixes[chosen].name + unit;
}

}  // namespace

std::string FormatDuration(double micros, const std::string& separator)
{
    static constexpr Prefix prefixes[] = {{1e6, ""}, {1e3, "m"}, {1, "µ"}, {1e-3, "n"}};
    return WithPrefix(micros, prefixes, 4, "s", separator);
}

std::string FormatFrequency(double hertz, const std::string& separator)
{
    static constexpr Prefix prefixes[] = {{1e6, "M"}, {1e3, "k"}, {1, ""}, {1e-3, "m"}};
    return WithPrefix(hertz, prefixes, 4, "Hz", separator);
}

std::string FormatPercent(double share, const std::string& separator) { return Fixed(share * 100, 1, separator) + " %"; }

std::string SampleCountText(int samples) { return std::to_string(samples) + " 样本"; }

std::string CursorReadout(std::optional<int> a, std::optional<int> b, double periodUs, const std::string& separator)
{
    const auto place = [](std::optional<int> at) { return at ? std::to_string(*at) : NONE; };
    std::string text = "A: " + place(a) + "  B: " + place(b);
    if (a && b && !(periodUs > 0)) {
        // Without a rate there is no time: the span in samples only.
        text += "  样本数: " + std::to_string(std::abs(*b - *a));
    } else if (a && b) {
        const CursorSpan span = MeasureSpan(*a, *b, periodUs);
        text += "  Δt = " + FormatDuration(span.deltaUs, separator);
        text += "  1/Δt = " + (span.inverseHz ? FormatFrequency(*span.inverseHz, separator) : NONE);
        text += "  样本数: " + std::to_string(span.samples);
    }
    return text;
}

MeasurementTable MakeMeasurementTable(std::span<const std::string> names, std::span<const ChannelMeasurement> measurements,
                                      double periodUs, const std::string& separator)
{
    MeasurementTable table;
    table.header = {"通道", "上升沿", "下降沿", "频率", "占空比", "最短高电平", "最短低电平"};
    const bool timed = periodUs > 0;
    const auto pulse = [&](std::optional<int> samples) {
        if (!samples)
            return std::string(NONE);
        return timed ? FormatDuration(*samples * periodUs, separator) : SampleCountText(*samples);
    };
    for (std::size_t c = 0; c < measurements.size(); ++c) {
        const ChannelMeasurement& m = measurements[c];
        table.rows.push_back({
            c < names.size() ? names[c] : DefaultChannelName(static_cast<int>(c) + 1),
            std::to_string(m.risingEdges),
            std::to_string(m.fallingEdges),
            m.meanPeriodSamples && timed ? FormatFrequency(1e6 / (*m.meanPeriodSamples * periodUs), separator) : NONE,
            m.dutyCycle ? FormatPercent(*m.dutyCycle, separator) : NONE,
            pulse(m.shortestHighSamples),
            pulse(m.shortestLowSamples),
        });
    }
    return table;
}

std::string TableAsText(const MeasurementTable& table)
{
    std::string text;
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            text += (i ? "\t" : "") + cells[i];
        text += "\n";
    };
    line(table.header);
    for (const auto& row : table.rows)
        line(row);
    return text;
}

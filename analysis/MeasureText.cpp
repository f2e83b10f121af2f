/*
 * Turns measurements and cursor positions into display text: the cursor readout, the cells of the
 * per-channel table, and that table copied out as tab-separated lines. A time is a sample count
 * multiplied by the period in microseconds. When the period is not positive there is no rate, so
 * spans and pulses stay in samples and frequencies read as the dash. MakeMeasurementTable fills
 * the rows that TableAsText joins.
 */
#include "MeasureText.h"

#include <cmath>

#include "Units.h"

namespace {
const std::string NONE = "—";
}  // namespace

std::string FormatPercent(double share, const std::string& separator)
{
    return FormatFixed(share * 100, 1, separator) + " %";
}

std::string SampleCountText(int samples) { return std::to_string(samples) + " 样本"; }

std::string CursorReadout(std::optional<int> a, std::optional<int> b, double periodUs, const std::string& separator)
{
    const auto place = [](std::optional<int> at) { return at ? std::to_string(*at) : NONE; };
    std::string text = "A: " + place(a) + "  B: " + place(b);
    // Written as !(periodUs > 0), so a NaN period counts as no rate, just like zero or a negative
    // one.
    if (a && b && !(periodUs > 0)) {
        // Without a rate there is no time: the span in samples only.
        text += "  样本数: " + std::to_string(std::abs(*b - *a));
    } else if (a && b) {
        const CursorSpan span = MeasureSpan(*a, *b, periodUs);
        text += "  Δt = " + FormatTimeUs(span.deltaUs, separator);
        text += "  1/Δt = " + (span.inverseHz ? FormatRateHz(*span.inverseHz, separator) : NONE);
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
    // Shortest pulses become times when there is a rate, and sample counts otherwise; an
    // unmeasured pulse reads as the dash.
    const auto pulse = [&](std::optional<int> samples) {
        if (!samples)
            return std::string(NONE);
        return timed ? FormatTimeUs(*samples * periodUs, separator) : SampleCountText(*samples);
    };
    for (std::size_t c = 0; c < measurements.size(); ++c) {
        const ChannelMeasurement& m = measurements[c];
        // The frequency is 1e6 over the mean period in µs: 250 samples at 0.1 µs give 25 µs, which
        // is 40000 Hz. A measurement past the end of `names` takes the default name of its 1-based
        // channel number.
        table.rows.push_back({
            c < names.size() ? names[c] : DefaultChannelName(static_cast<int>(c) + 1),
            std::to_string(m.risingEdges),
            std::to_string(m.fallingEdges),
            m.meanPeriodSamples && timed ? FormatRateHz(1e6 / (*m.meanPeriodSamples * periodUs), separator) : NONE,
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

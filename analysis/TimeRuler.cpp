#include "TimeRuler.h"

#include <cmath>
#include <limits>

#include "Units.h"

namespace {

struct Unit {
    int exponent;  // 10^exponent µs
    const char* name;
};
// Smallest first.
constexpr Unit UNITS[] = {{-3, "ns"}, {0, "µs"}, {3, "ms"}, {6, "s"}};
constexpr int UNIT_COUNT = 4;
// A label keeps at most this many decimals when its unit is moved up.
constexpr int MOST_DECIMALS = 3;

double Power10(int exponent) { return std::pow(10.0, exponent); }

}  // namespace

double TimeRuler::StepUs() const { return mantissa * Power10(exponent); }

namespace {
// The 1-2-5 step and the ticks of a ruler over values from `first` over `span`, the step no finer
// than 10^minExponent; the values of the major ticks, left to right.
TimeRuler StepsAndTicks(double first, double span, int columns, int minLabelGap, int minExponent,
                        std::vector<double>& majorValues)
{
    TimeRuler ruler;
    // The smallest 1-2-5 step whose labels stand minLabelGap columns apart.
    const double least = span * std::max(minLabelGap, 1) / columns;
    ruler.exponent = static_cast<int>(std::floor(std::log10(least)));
    ruler.mantissa = 1;
    for (const int m : {1, 2, 5, 10}) {
        if (m * Power10(ruler.exponent) >= least * (1 - 1e-9)) {
            ruler.mantissa = m;
            break;
        }
    }
    if (ruler.mantissa == 10) {
        ruler.mantissa = 1;
        ++ruler.exponent;
    }
    if (ruler.exponent < minExponent) {
        ruler.mantissa = 1;
        ruler.exponent = minExponent;
    }

    // The ticks: minor ones split a step of 1 or 5 in five, a step of 2 in four; a step of one
    // whole unit that cannot be split has no minor ticks.
    const int parts = ruler.mantissa == 2 ? 4 : 5;
    const double minor = ruler.StepUs() / parts;
    const bool split = ruler.exponent > minExponent || ruler.mantissa > 1;
    const double perColumn = columns / span;
    for (auto n = static_cast<long long>(std::ceil(first / minor - 1e-6));; ++n) {
        const double t = n * minor;
        const int x = static_cast<int>(std::lround((t - first) * perColumn));
        if (x >= columns)
            break;
        if (x < 0)
            continue;
        RulerTick tick;
        tick.x = x;
        tick.major = n % parts == 0;
        if (!tick.major && !split)
            continue;
        if (tick.major)
            majorValues.push_back(t);
        ruler.ticks.push_back(tick);
    }
    return ruler;
}
}  // namespace

TimeRuler MakeTimeRuler(double firstUs, double spanUs, int columns, int minLabelGap, const std::string& separator)
{
    if (!(spanUs > 0) || columns <= 0)
        return TimeRuler{};
    std::vector<double> majorTimes;
    TimeRuler ruler = StepsAndTicks(firstUs, spanUs, columns, minLabelGap, std::numeric_limits<int>::min(), majorTimes);

    // The largest unit the step is at least one of; then up while the labels grow long.
    int unit = 0;
    for (int u = 0; u < UNIT_COUNT; ++u)
        if (UNITS[u].exponent <= ruler.exponent)
            unit = u;
    double largest = std::fabs(firstUs);
    for (const double t : majorTimes)
        largest = std::max(largest, std::fabs(t));
    while (unit + 1 < UNIT_COUNT && UNITS[unit + 1].exponent - ruler.exponent <= MOST_DECIMALS &&
           largest / Power10(UNITS[unit].exponent) >= 1000)
        ++unit;
    ruler.unit = UNITS[unit].name;
    ruler.decimals = std::max(UNITS[unit].exponent - ruler.exponent, 0);
    auto time = majorTimes.begin();
    for (RulerTick& tick : ruler.ticks)
        if (tick.major)
            tick.label = FormatFixed(*time++ / Power10(UNITS[unit].exponent), ruler.decimals, separator) + " " + UNITS[unit].name;
    return ruler;
}

TimeRuler MakeSampleRuler(double firstSample, double sampleCount, int columns, int minLabelGap)
{
    if (!(sampleCount > 0) || columns <= 0)
        return TimeRuler{};
    std::vector<double> majorSamples;
    TimeRuler ruler = StepsAndTicks(firstSample, sampleCount, columns, minLabelGap, 0, majorSamples);
    auto sample = majorSamples.begin();
    for (RulerTick& tick : ruler.ticks)
        if (tick.major)
            tick.label = std::to_string(std::llround(*sample++));
    return ruler;
}

#include "TimeRuler.h"

#include <cmath>
#include <cstdio>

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

std::string Label(double value, int decimals, const char* unit, const std::string& separator)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);  // no "-0"
    if (const auto dot = s.find('.'); dot != std::string::npos)
        s.replace(dot, 1, separator);
    return s + " " + unit;
}

}  // namespace

double TimeRuler::StepUs() const { return mantissa * Power10(exponent); }

TimeRuler MakeTimeRuler(double firstUs, double spanUs, int columns, int minLabelGap, const std::string& separator)
{
    TimeRuler ruler;
    if (!(spanUs > 0) || columns <= 0)
        return ruler;
    // The smallest 1-2-5 step whose labels stand minLabelGap columns apart.
    const double least = spanUs * std::max(minLabelGap, 1) / columns;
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

    // The ticks: minor ones split a step of 1 or 5 in five, a step of 2 in four.
    const int parts = ruler.mantissa == 2 ? 4 : 5;
    const double minor = ruler.StepUs() / parts;
    const double perColumn = columns / spanUs;
    std::vector<double> majorTimes;
    for (auto n = static_cast<long long>(std::ceil(firstUs / minor - 1e-6));; ++n) {
        const double t = n * minor;
        const int x = static_cast<int>(std::lround((t - firstUs) * perColumn));
        if (x >= columns)
            break;
        if (x < 0)
            continue;
        RulerTick tick;
        tick.x = x;
        tick.major = n % parts == 0;
        if (tick.major)
            majorTimes.push_back(t);
        ruler.ticks.push_back(tick);
    }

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
            tick.label = Label(*time++ / Power10(UNITS[unit].exponent), ruler.decimals, UNITS[unit].name, separator);
    return ruler;
}

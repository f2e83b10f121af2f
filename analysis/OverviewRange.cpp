/*
 * Keeps the shown window, count_ samples from first_, inside a recording of sampleCount_ samples.
 * Every change, whether a pan, a zoom or a reveal, goes through Set. Set clamps the count between
 * MinimumCount and the recording, then clamps the start so the window ends within it. Set reports
 * false when the clamped window equals the current one.
 */
#include "OverviewRange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void OverviewRange::ShowAll(int sampleCount)
{
    sampleCount_ = std::max(sampleCount, 0);
    first_ = 0;
    count_ = sampleCount_;
}

bool OverviewRange::Set(int first, int count, int columns)
{
    // The count is clamped first because it bounds the start: with 1000 samples and a count of
    // 300, first stays in 0..700.
    count = std::clamp(count, MinimumCount(columns), sampleCount_);
    first = std::clamp(first, 0, sampleCount_ - count);
    if (first == first_ && count == count_)
        return false;
    first_ = first;
    count_ = count;
    return true;
}

bool OverviewRange::ZoomToSpan(int a, int b, int columns)
{
    const int low = std::min(a, b), high = std::max(a, b);
    // There is at least one sample of margin: a span from 100 to 104 has margin 1 and shows
    // 99..105, which is 7 samples.
    const int margin = std::max((high - low) / 20, 1);
    return Set(low - margin, high - low + 1 + 2 * margin, columns);
}

bool OverviewRange::ZoomAt(int steps, int column, int columns)
{
    if (Empty() || steps == 0)
        return false;
    column = std::clamp(column, 0, columns - 1);
    const int under = Map(columns).FirstSample(column);
    // ldexp scales by 2 to the power -steps: two steps in on 1000 samples give 250, and one step
    // out gives 2000 before clamping.
    const double count = std::ldexp(static_cast<double>(count_), -steps);
    const int newCount = static_cast<int>(
        std::clamp(count, static_cast<double>(MinimumCount(columns)), static_cast<double>(sampleCount_)));
    // The new start lies the column's share of the new count before `under`, so `under` stays near
    // that column. The product is formed in 64 bits, since column times count can pass the int
    // range.
    return Set(under - static_cast<int>(std::int64_t{column} * newCount / columns), newCount, columns);
}

bool OverviewRange::Reveal(int sample, int columns)
{
    if (sample >= first_ && sample < first_ + count_)
        return false;
    // To centre the sample, the window starts half its count before it; Set pulls the window back
    // inside the recording at either end.
    return Set(sample - count_ / 2, count_, columns);
}

ColumnMap OverviewRange::Map(int columns) const { return {first_, std::max(count_, 1), columns}; }

int OverviewRange::SampleAtColumn(int column, int columns) const
{
    return Map(columns).FirstSample(std::clamp(column, 0, columns - 1));
}

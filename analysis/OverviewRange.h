#pragma once
// Which samples of a recording the overview shows over its pixel columns: kept within the
// recording, and zoomed in no further than MAX_COLUMNS_PER_SAMPLE columns a sample, deep enough to
// see each sample's boundaries (all of a recording too short to fill the columns so). The columns
// are given with every change, since the picture's width may have changed in between.
#include <algorithm>

#include "CaptureSummary.h"

class OverviewRange {
public:
    static constexpr int MAX_COLUMNS_PER_SAMPLE = 64;

    int First() const { return first_; }
    int Count() const { return count_; }
    int SampleCount() const { return sampleCount_; }
    bool Empty() const { return count_ == 0; }

    // A recording of `sampleCount` samples, shown whole.
    void ShowAll(int sampleCount);
    // The changes below return whether the range moved.
    bool Set(int first, int count, int columns);
    // From the smaller to the larger sample, with a twentieth of the span on each side.
    bool ZoomToSpan(int a, int b, int columns);
    // Each step in halves the samples shown, each step out doubles them; the sample at the start
    // of `column` stays there.
    bool ZoomAt(int steps, int column, int columns);
    // Later for positive.
    bool Pan(int samples, int columns) { return Set(first_ + samples, count_, columns); }
    // So that `sample` is in the range, in its middle when it was out of it.
    bool Reveal(int sample, int columns);

    ColumnMap Map(int columns) const;
    // The first sample of a column, the column kept within the range's.
    int SampleAtColumn(int column, int columns) const;

private:
    // The fewest samples the columns show.
    int MinimumCount(int columns) const { return std::min(std::max(columns / MAX_COLUMNS_PER_SAMPLE, 1), sampleCount_); }

    int sampleCount_ = 0;
    int first_ = 0;
    int count_ = 0;
};

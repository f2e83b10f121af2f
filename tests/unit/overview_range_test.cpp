// The overview's range: which samples it shows over its columns, as zoom and pan change it.
#include <gtest/gtest.h>

#include "OverviewRange.h"

namespace {
// Every Set, ZoomAt, Reveal and Pan call below is given kColumns. The deepest zoom shows kColumns
// / MAX_COLUMNS_PER_SAMPLE samples, which is why the rows expect that count when asked for fewer.
constexpr int kSamples = 32768, kColumns = 1000;

// Each case starts from the whole recording. So a true return from Set or ZoomAt means the range
// changed from showing everything.
OverviewRange Whole(int samples = kSamples)
{
    OverviewRange range;
    range.ShowAll(samples);
    return range;
}
}  // namespace

TEST(OverviewRange, StaysWithinTheRecordingDownToSingleSamples)
{
    const struct {
        int samples, first, count;
        int wantFirst, wantCount;
        const char* what;
    } rows[] = {
        {kSamples, 100, 5000, 100, 5000, "as asked"},
        {kSamples, 100, 10, 100, kColumns / OverviewRange::MAX_COLUMNS_PER_SAMPLE, "deeper than the deepest zoom"},
        {kSamples, 100, 100, 100, 100, "ten columns a sample"},
        {kSamples, 5, 40000, 0, kSamples, "more than the recording"},
        {kSamples, -50, 2000, 0, 2000, "before the start"},
        {kSamples, 32000, 2000, kSamples - 2000, 2000, "past the end"},
        {300, 0, 10, 0, kColumns / OverviewRange::MAX_COLUMNS_PER_SAMPLE, "a short recording zoomed in"},
        {10, 0, 2, 0, 10, "a recording too short for the deepest zoom: all of it"},
        {0, 10, 10, 0, 0, "no samples"},
    };
    for (const auto& r : rows) {
        OverviewRange range = Whole(r.samples);
        const bool moved = range.Set(r.first, r.count, kColumns);
        EXPECT_EQ(range.First(), r.wantFirst) << r.what;
        EXPECT_EQ(range.Count(), r.wantCount) << r.what;
        // A move is reported only when the result differs from the whole recording. Example: "more
        // than the recording" clamps to first 0 and count kSamples, which is what Whole already
        // showed, so Set returns false.
        EXPECT_EQ(moved, r.wantFirst != 0 || r.wantCount != r.samples) << r.what;
        EXPECT_FALSE(range.Set(r.first, r.count, kColumns)) << r.what << ": the same again moves nothing";
    }
}

TEST(OverviewRange, ZoomKeepsTheSampleAtItsColumn)
{
    // Past the last column (the pointer beyond the traces), the last column's sample stays.
    for (const int column : {0, 250, 500, 999, 1500}) {
        OverviewRange range = Whole();
        // The sample under the column is read before zooming, so that it can be compared after one
        // zoom step, which halves the count to 16384.
        const int under = range.SampleAtColumn(column, kColumns);
        ASSERT_TRUE(range.ZoomAt(1, column, kColumns));
        EXPECT_EQ(range.Count(), kSamples / 2);
        EXPECT_EQ(range.SampleAtColumn(column, kColumns), under) << "column " << column;
    }
    OverviewRange range = Whole();
    // Twenty steps in or out go past either limit, so the range stops at the deepest zoom and then
    // at the whole recording.
    range.ZoomAt(20, 500, kColumns);
    EXPECT_EQ(range.Count(), kColumns / OverviewRange::MAX_COLUMNS_PER_SAMPLE) << "in down to single samples";
    range.ZoomAt(-20, 500, kColumns);
    EXPECT_EQ(range.First(), 0);
    EXPECT_EQ(range.Count(), kSamples) << "out up to the whole recording";
    EXPECT_FALSE(range.ZoomAt(0, 500, kColumns));
    EXPECT_FALSE(Whole(0).ZoomAt(1, 500, kColumns)) << "nothing to zoom";
}

TEST(OverviewRange, SpansRevealAndPan)
{
    OverviewRange range = Whole();
    // The span is given end first. 12000..20000 holds 8001 samples, and a twentieth of the 8000
    // distance is 400 on each side, giving first 11600 and count 8801.
    range.ZoomToSpan(20000, 12000, kColumns);
    EXPECT_EQ(range.First(), 12000 - 400) << "a twentieth of the span each side, in either order";
    EXPECT_EQ(range.Count(), 8001 + 800);

    // Shows samples 0..999, so that Reveal can be checked right at the range's last sample and at
    // the one after it.
    range.Set(0, kColumns, kColumns);
    EXPECT_FALSE(range.Reveal(kColumns - 1, kColumns)) << "already shown";
    EXPECT_TRUE(range.Reveal(kColumns, kColumns)) << "the first sample after the range";
    EXPECT_TRUE(range.Reveal(30000, kColumns));
    // A far sample is centred: 30000 minus half of 1000 columns gives first 29500.
    EXPECT_EQ(range.First(), 30000 - kColumns / 2) << "in the middle";
    // Panning far before the start clamps first at 0 and leaves the count unchanged.
    range.Pan(-50000, kColumns);
    EXPECT_EQ(range.First(), 0);
    EXPECT_EQ(range.Count(), kColumns);
}

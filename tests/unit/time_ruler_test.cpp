// The overview's time ruler: 1-2-5 steps far enough apart for their labels, the unit the zoom
// calls for, and labels with the locale's separator.
#include <gtest/gtest.h>

#include "TimeRuler.h"

namespace {

// Only major ticks carry labels; minor ticks have empty ones, as the ticks test checks. The labels
// come back in tick order.
std::vector<std::string> Labels(const TimeRuler& ruler)
{
    std::vector<std::string> labels;
    for (const RulerTick& t : ruler.ticks)
        if (t.major)
            labels.push_back(t.label);
    return labels;
}

}  // namespace

// The step is the smallest 1-2-5 value covering at least gap columns. The whole capture is about
// 21.85 µs a column, and 80 columns make about 1748 µs, so the step is 2000. At 1 µs a column a
// gap of 100 gives exactly 100, and a gap of 101 moves up to 200.
TEST(TimeRuler, StepUnitAndLabelsFollowTheZoom)
{
    // 32768 samples at 4/6 µs each come to about 21845 µs.
    constexpr double kWhole = 32768 * (4.0 / 6);  // a capture at 0.667 µs: 21.85 ms
    const struct Row {
        double firstUs, spanUs;
        int columns, gap;
        std::string separator;
        double stepUs;
        std::string unit;
        std::vector<std::string> first3;
        std::string last;
        const char* what;
    } rows[] = {
        {0, kWhole, 1000, 80, ".", 2000, "ms", {"0 ms", "2 ms", "4 ms"}, "20 ms", "the whole capture"},
        {0, 666.7, 1000, 80, ".", 100, "µs", {"0 µs", "100 µs", "200 µs"}, "600 µs", "one sample a column at the start"},
        {15000, 666.7, 1000, 80, ".", 100, "ms", {"15.0 ms", "15.1 ms", "15.2 ms"}, "15.6 ms",
         "the same zoom further on: ms with a decimal, not 15100 µs"},
        {15000, 666.7, 1000, 80, ",", 100, "ms", {"15,0 ms", "15,1 ms", "15,2 ms"}, "15,6 ms", "a comma locale"},
        {15003, 40, 1000, 100, ".", 5, "ms", {"15.005 ms", "15.010 ms", "15.015 ms"}, "15.040 ms", "three decimals at most"},
        {0, 0.5, 1000, 80, ".", 0.05, "ns", {"0 ns", "50 ns", "100 ns"}, "450 ns", "below a microsecond"},
        {1, 0.5, 1000, 80, ".", 0.05, "µs", {"1.00 µs", "1.05 µs", "1.10 µs"}, "1.45 µs", "nanoseconds after a microsecond"},
        {0, 40e6, 1000, 100, ".", 5e6, "s", {"0 s", "5 s", "10 s"}, "35 s", "seconds"},
        {0, 1000, 1000, 100, ".", 100, "µs", {"0 µs", "100 µs", "200 µs"}, "900 µs", "an exact step is taken as it is"},
        {0, 1000, 1000, 101, ".", 200, "µs", {"0 µs", "200 µs", "400 µs"}, "800 µs", "a little more is the next step"},
    };
    for (const Row& r : rows) {
        // The first argument is the time at column 0, the second the time the columns span, and
        // the last two are the gap in columns and the separator.
        const TimeRuler ruler = MakeTimeRuler(r.firstUs, r.spanUs, r.columns, r.gap, r.separator);
        EXPECT_NEAR(ruler.StepUs(), r.stepUs, r.stepUs * 1e-9) << r.what;
        EXPECT_EQ(ruler.unit, r.unit) << r.what;
        const std::vector<std::string> labels = Labels(ruler);
        ASSERT_GE(labels.size(), 3u) << r.what;
        EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3), r.first3) << r.what;
        EXPECT_EQ(labels.back(), r.last) << r.what;
    }
}

TEST(TimeRuler, TicksLieOnTheirTimesWithinTheColumns)
{
    // 1 µs a column from 10.5 µs: the step is 100 µs, minor ticks every 20 µs from 20 µs.
    const TimeRuler ruler = MakeTimeRuler(10.5, 500, 500, 80, ".");
    ASSERT_EQ(ruler.StepUs(), 100);
    ASSERT_FALSE(ruler.ticks.empty());
    EXPECT_EQ(ruler.ticks.front().x, 10);  // 20 µs, rounded from 9.5
    EXPECT_FALSE(ruler.ticks.front().major);
    int majors = 0;
    for (std::size_t i = 0; i < ruler.ticks.size(); ++i) {
        const RulerTick& t = ruler.ticks[i];
        EXPECT_GE(t.x, 0);
        EXPECT_LT(t.x, 500);
        EXPECT_EQ(t.major, !t.label.empty());
        if (i > 0) {
            EXPECT_NEAR(t.x - ruler.ticks[i - 1].x, 20, 1);
        }
        if (t.major) {
            ++majors;
            EXPECT_EQ(t.label, std::to_string(100 * majors) + " µs");
            // A major tick at 100·n µs sits 10.5 columns to the left of 100·n, within rounding.
            EXPECT_NEAR(t.x, 100 * majors - 10.5, 0.5);
        }
    }
    EXPECT_EQ(majors, 5);  // 100 .. 500 µs; 510.5 is past the last column
}

// Each kind of step splits its own way: 1 and 5 into five minor steps, 2 into four.
TEST(TimeRuler, MinorTicksSplitEachKindOfStep)
{
    const struct Row {
        int gap;
        double stepUs, minorUs;
        std::vector<std::string> labels;
    } rows[] = {
        // 1000 µs over 500 columns: 2 µs a column.
        {40, 100, 20, {"0 µs", "100 µs", "200 µs", "300 µs", "400 µs", "500 µs", "600 µs", "700 µs", "800 µs", "900 µs"}},
        {80, 200, 50, {"0 µs", "200 µs", "400 µs", "600 µs", "800 µs"}},
        {200, 500, 100, {"0 µs", "500 µs"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("step " + std::to_string(r.stepUs));
        const TimeRuler ruler = MakeTimeRuler(0, 1000, 500, r.gap, ".");
        ASSERT_EQ(ruler.StepUs(), r.stepUs);
        EXPECT_EQ(Labels(ruler), r.labels);
        // Ticks start at 0 and stop before 1000, so there are 1000 / minor of them. Each tick's x
        // is its time divided by 2 µs.
        ASSERT_EQ(ruler.ticks.size(), static_cast<std::size_t>(1000 / r.minorUs));
        for (std::size_t i = 0; i < ruler.ticks.size(); ++i) {
            EXPECT_EQ(ruler.ticks[i].x, static_cast<int>(i * r.minorUs / 2)) << i;
            EXPECT_EQ(ruler.ticks[i].major, i % static_cast<std::size_t>(r.stepUs / r.minorUs) == 0) << i;
        }
    }
}

// A zero span or zero columns leaves nothing to place, so the ruler has no ticks.
TEST(TimeRuler, NothingToShowGivesNoTicks)
{
    EXPECT_TRUE(MakeTimeRuler(0, 0, 1000, 80, ".").ticks.empty());
    EXPECT_TRUE(MakeTimeRuler(0, 100, 0, 80, ".").ticks.empty());
}

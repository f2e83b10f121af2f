// Where the main view goes on a wheel notch, a zoom step around the pointer and a jump.
#include <gtest/gtest.h>

#include "analysis/ViewNavigation.h"

TEST(ViewNavigation, WheelNotchIsATenthOfTheVisibleSamples)
{
    const std::pair<int, int> rows[] = {{500, 50}, {100, 10}, {83, 8}, {50, 5}, {9, 1}, {0, 1}};
    for (auto [visible, step] : rows)
        EXPECT_EQ(WheelScrollStep(visible), step) << visible;
}

TEST(ViewNavigation, ZoomKeepsTheSampleUnderThePointer)
{
    constexpr int kWidth = 500, kLeft = 3, kCount = 32768;
    struct Row {
        int start, zoom, steps, pointerX;
        int wantZoom, wantStart;
        const char* what;
    } rows[] = {
        {1000, 5, +1, 253, 6, 1009, "in: sample 1050 stays at x 253"},
        {1000, 5, -1, 253, 4, 988, "out: 1050 - 250/4"},
        {1000, 10, +1, 253, 10, 1000, "at the largest zoom nothing moves"},
        {1000, 1, -1, 253, 1, 1000, "at the smallest zoom nothing moves"},
        {0, 5, -1, 253, 4, 0, "the start cannot go below 0"},
        {32668, 5, -1, 253, 4, 32643, "nor past the last full view"},
        {700, 5, +2, 0, 7, 700, "left of the traces the first sample stays"},
    };
    for (const Row& r : rows) {
        const ZoomedView v = ZoomAroundPointer(r.start, r.zoom, r.steps, r.pointerX, kWidth, kLeft, 1, 10, kCount);
        EXPECT_EQ(v.pixelsPerSample, r.wantZoom) << r.what;
        EXPECT_EQ(v.startSample, r.wantStart) << r.what;
    }
}

TEST(ViewNavigation, JumpCentresTheSampleWithinTheRange)
{
    EXPECT_EQ(StartToCentre(5000, 100, 32768), 4950);
    EXPECT_EQ(StartToCentre(10, 100, 32768), 0);
    EXPECT_EQ(StartToCentre(32760, 100, 32768), 32668);
}

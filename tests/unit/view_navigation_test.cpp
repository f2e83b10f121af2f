// Where the main view goes on a wheel notch, a zoom step around the pointer and a jump.
#include <gtest/gtest.h>

#include "ViewNavigation.h"

TEST(ViewNavigation, WheelNotchIsATenthOfTheVisibleSamples)
{
    // Each row pairs a visible count with its step: 83 gives 8, so the tenth is truncated, while 9
    // and 0 both give 1, so a notch never moves less than one sample.
    const std::pair<int, int> rows[] = {{500, 50}, {100, 10}, {83, 8}, {50, 5}, {9, 1}, {0, 1}};
    for (auto [visible, step] : rows)
        EXPECT_EQ(WheelScrollStep(visible), step) << visible;
}

TEST(ViewNavigation, ZoomKeepsTheSampleUnderThePointer)
{
    // Worked example: at start 1000 and zoom 5, pointer x 253 is over sample 1000 + (253 - 3) / 5
    // = 1050, and at zoom 6 it stays there when the start is 1050 - 250 / 6 = 1009.
    constexpr int kWidth = 500, kLeft = 3, kCount = 32768;
    struct Row {
        int start, shownZoom, newZoom, pointerX;
        int wantStart;
        const char* what;
    } rows[] = {
        {1000, 5, 6, 253, 1009, "in: sample 1050 stays at x 253"},
        {1000, 5, 4, 253, 988, "out: 1050 - 250/4"},
        {1000, 10, 10, 253, 1000, "the same zoom moves nothing"},
        {0, 5, 4, 253, 0, "the start cannot go below 0"},
        {32668, 5, 4, 253, 32643, "nor past the last full view"},
        {700, 5, 7, 0, 700, "left of the traces the first sample stays"},
        {1000, 3, 4, 253, 1021, "the slider moved since the redraw: 1083 - 250/4"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(StartKeepingPointer(r.start, r.shownZoom, r.newZoom, r.pointerX, kWidth, kLeft, kCount), r.wantStart)
            << r.what;
}

TEST(ViewNavigation, JumpCentresTheSampleWithinTheRange)
{
    // The start is the sample less half the visible count, 5000 - 50 = 4950, then clamped to 0 and
    // to 32768 - 100 = 32668.
    EXPECT_EQ(StartToCentre(5000, 100, 32768), 4950);
    EXPECT_EQ(StartToCentre(10, 100, 32768), 0);
    EXPECT_EQ(StartToCentre(32760, 100, 32768), 32668);
}

/*
 * Integer arithmetic for the view's start sample; every start passes through ClampStart, which
 * keeps it within 0 .. sampleCount - visibleCount.
 */
#include "ViewNavigation.h"

#include <algorithm>

int WheelScrollStep(int visibleCount) { return std::max(1, visibleCount / 10); }

namespace {
int ClampStart(int start, int visibleCount, int sampleCount)
{
    return std::clamp(start, 0, std::max(sampleCount - visibleCount, 0));
}
}  // namespace

int StartKeepingPointer(int startSample, int shownZoom, int newZoom, int pointerX, int imageWidth, int traceLeft,
                        int sampleCount)
{
    const int pointerOffset = std::max(pointerX - traceLeft, 0);
    // Worked example: start 1000, shownZoom 4 and offset 200 give sample 1050 under the pointer;
    // at newZoom 8 the start becomes 1050 − 25 = 1025.
    const int underPointer = startSample + pointerOffset / shownZoom;
    return ClampStart(underPointer - pointerOffset / newZoom, imageWidth / newZoom, sampleCount);
}

int StartToCentre(int sample, int visibleCount, int sampleCount)
{
    return ClampStart(sample - visibleCount / 2, visibleCount, sampleCount);
}

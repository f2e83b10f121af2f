#include "analysis/ViewNavigation.h"

#include <algorithm>

int WheelScrollStep(int visibleCount) { return std::max(1, visibleCount / 10); }

namespace {
int ClampStart(int start, int visibleCount, int sampleCount)
{
    return std::clamp(start, 0, std::max(sampleCount - visibleCount, 0));
}
}  // namespace

ZoomedView ZoomAroundPointer(int startSample, int pixelsPerSample, int steps, int pointerX, int imageWidth,
                             int traceLeft, int minZoom, int maxZoom, int sampleCount)
{
    ZoomedView view;
    view.pixelsPerSample = std::clamp(pixelsPerSample + steps, minZoom, maxZoom);
    // Left of the traces the pointer holds the first visible sample.
    const int pointerOffset = std::max(pointerX - traceLeft, 0);
    const int underPointer = startSample + pointerOffset / pixelsPerSample;
    const int visible = imageWidth / view.pixelsPerSample;
    view.startSample = ClampStart(underPointer - pointerOffset / view.pixelsPerSample, visible, sampleCount);
    return view;
}

int StartToCentre(int sample, int visibleCount, int sampleCount)
{
    return ClampStart(sample - visibleCount / 2, visibleCount, sampleCount);
}

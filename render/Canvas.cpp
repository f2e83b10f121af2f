#include "Canvas.h"

void Canvas::DrawStepTrace(const StepTrace& t)
{
    int x = t.left;
    for (int j = t.first; j < t.first + t.count; ++j) {
        // The colour follows the sample's index, so it stays with the sample while scrolling.
        SetPenColor((j & 1) == 0 ? t.evenColor : t.oddColor);
        const int y = t.baseline - t.rise * ((t.samples[j] >> t.bit) & 1);
        LineTo(x, y);  // edge from the previous level
        x += t.pixelsPerSample;
        LineTo(x, y);  // the sample's run
    }
}

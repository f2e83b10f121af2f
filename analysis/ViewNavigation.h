#pragma once
// Where the main view goes on a wheel notch, a zoom step or a jump from the overview: plain
// arithmetic on its start sample, zoom and picture width, which the window then applies
// through its scroll bar and zoom slider.

// The samples the main view shows and where they start.
struct ViewSpan {
    int startSample = 0;
    int visibleCount = 1;
};

// A notch of the wheel moves the view by a tenth of what it shows, at least one sample.
int WheelScrollStep(int visibleCount);

// The start at a new zoom that keeps the sample under the pointer (as shown at shownZoom) at the
// pointer's x, where the starts 0 .. sampleCount-visible allow. traceLeft is the x where the
// first visible sample begins; left of it the pointer holds the first visible sample.
int StartKeepingPointer(int startSample, int shownZoom, int newZoom, int pointerX, int imageWidth, int traceLeft,
                        int sampleCount);

// The start that puts a sample in the middle of the view, within 0 .. sampleCount-visibleCount.
int StartToCentre(int sample, int visibleCount, int sampleCount);

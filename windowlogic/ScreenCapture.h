#pragma once
// The capture on screen, which the read-back fills, the filter rewrites, the redraw and the
// files read. It is replaced as a whole (read-back, opened file); its samples stay at the same
// place, so SampleBuffer always names them.
#include "Capture.h"

struct ScreenCapture {
    ScreenCapture() = default;
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    Capture Current;
    // False for the all-zero capture of the start, until one is read back or opened.
    bool Taken = false;
    // Image of the analyzer's capture memory: sample i is byte i, bit n is channel D(n+1).
    SampleArray& SampleBuffer = Current.samples;
};

#pragma once
// "软件滤波": removes one-sample glitches from the capture, in place.
#include "ScreenCapture.h"

// One in-place pass over samples 1 .. SAMPLE_COUNT-2 with whole-byte comparisons.
void RemoveOneSampleGlitches(SampleArray& samples);

class GlitchFilter {
public:
    explicit GlitchFilter(ScreenCapture& screen) : state_(screen) {}
    void RemoveGlitches() { RemoveOneSampleGlitches(state_.SampleBuffer); }

private:
    ScreenCapture& state_;
};

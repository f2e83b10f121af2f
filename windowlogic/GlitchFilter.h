#pragma once
// "软件滤波": removes one-sample glitches from the capture, in place.
#include "ScreenCapture.h"

// One in-place pass over samples 1 .. count-2 with whole-byte comparisons; the samples from
// `count` on are left as they are.
void RemoveOneSampleGlitches(SampleArray& samples, int count = SAMPLE_COUNT);

class GlitchFilter {
public:
    explicit GlitchFilter(ScreenCapture& screen) : state_(screen) {}
    // On the capture's own samples, not on what only fills the picture.
    void RemoveGlitches() { RemoveOneSampleGlitches(state_.SampleBuffer, state_.Current.sampleCount); }

private:
    ScreenCapture& state_;
};

#pragma once
// "软件滤波": removes one-sample glitches from the capture, in place.
#include "CaptureState.h"

// One in-place pass over samples 1 .. SAMPLE_COUNT-2 with whole-byte comparisons.
void SData(SampleArray& samples);

class GlitchFilter {
public:
    explicit GlitchFilter(CaptureState& state) : state_(state) {}
    void SData() { ::SData(state_.SampleBuffer); }
    void Button9Click() { SData(); }

private:
    CaptureState& state_;
};

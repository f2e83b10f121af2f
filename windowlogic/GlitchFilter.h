#pragma once
// "软件滤波": removes one-sample glitches from the capture, in place.
#include <cstdint>

#include "LogicData.h"
#include "ScreenCapture.h"

// One in-place pass over samples 1 .. count-2 with whole-byte comparisons; the samples from
// `count` on are left as they are.
void RemoveOneSampleGlitches(SampleArray& samples, int count = SAMPLE_COUNT);
// The same over every sample of the data, comparing whole units (all channels at once).
void RemoveOneSampleGlitches(LogicData& data);

class GlitchFilter {
public:
    explicit GlitchFilter(ScreenCapture& screen) : state_(screen) {}
    // On the capture's own samples, not on what only fills the picture; on the whole recording
    // when one stands behind the screen, whose segment is then shown again.
    void RemoveGlitches();

private:
    ScreenCapture& state_;
};

#pragma once
// The measurement marker and the pointer over the waveform picture, in image pixels.
#include "WaveformGeometry.h"

struct MarkerState {
    // x pixel of the measurement marker; it starts on the first sample.
    int MarkerX = TRACE_LEFT_X;
    // Last x pixel of the pointer over the picture.
    int PointerX = 0;
};

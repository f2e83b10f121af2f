#pragma once
// "--period VALUE[us|ms]" and "--frequency VALUE[kHz|MHz]": the value and unit go through the
// window's own arithmetic and range check, so both front ends accept and refuse the same settings.
#include <string>

#include "SamplingMath.h"

struct SamplingArgument {
    bool ok = false;
    double periodUs = 0;
    TimeBase timeBase;
    // When refused: the window's message, then a one-line explanation in English.
    std::string message;
    std::string explanation;
};

// text is the value with an optional unit suffix
// ("0.66", "1.5us", "43.52ms", "25kHz", "1.5MHz"); without a unit the mode's first unit counts.
SamplingArgument ParseSamplingArgument(SamplingMode mode, const std::string& text);

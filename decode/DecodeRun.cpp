#include "DecodeRun.h"

#include <cmath>

std::uint64_t DecodeSampleRate(const Capture& capture)
{
    return static_cast<std::uint64_t>(std::llround(capture.SampleRateHz()));
}

#pragma once
// "--period VALUE[UNIT]" and "--frequency VALUE[UNIT]": the value and unit go through the
// window's own arithmetic and range check, so both front ends accept and refuse the same settings.
// Besides the window's units (us, ms; kHz, MHz) the values sigrok-cli users write are taken:
// 500k, 1M, 1.5MHz, 2500Hz; 200ns, 2us, 10ms, 0.01s.
#include <optional>
#include <string>

#include "SamplingMath.h"

struct SamplingArgument {
    SamplingMode mode = SamplingMode::Period;
    bool ok = false;
    double periodUs = 0;
    TimeBase timeBase;
    // When refused: the window's message, then a one-line explanation in English.
    std::string message;
    std::string explanation;
};

// text is the value with an optional unit suffix
// ("0.66", "1.5us", "43.52ms", "25kHz", "1.5MHz", "1M", "500k"); without a unit the mode's first
// unit counts (us for a period, kHz for a frequency), as in the window.
SamplingArgument ParseSamplingArgument(SamplingMode mode, const std::string& text);

// "--samplerate RATE" as sigrok-cli takes a rate: without a unit in Hz ("1000000"), else as a
// frequency ("250k", "1M", "100kHz"); the same check and note as a frequency.
SamplingArgument ParseSampleRateArgument(const std::string& text);

// The one line for a refused value: the English explanation with the window's message beside it.
std::string RefusedSamplingLine(const SamplingArgument& refused);

// When the analyzer's timer cannot sample at the period asked: one line that says at which rate
// it will ("the analyzer samples at 857.143 kHz (every 1.16667 us), not at the 1 MHz asked", or
// "..., not every 1 us as asked" for a period).
std::optional<std::string> OtherRateNote(const SamplingArgument& accepted);

// "857.143 kHz", "1.5 MHz", "22.98 Hz": a rate as the CLI prints it.
std::string RateText(double hz);
// A number with up to six significant digits, as the CLI prints values.
std::string NumberText(double value, int precision = 6);

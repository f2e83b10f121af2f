#pragma once
// How long one sample of a recording lasts: the one rule that the windows, the file writers and
// tavrel-cli follow.
//
// A recording with a rate is timed at it: at the analyzer's real period when it records the
// time base the analyzer accepted, at the period it records otherwise. A recording without a rate
// is timed at the operator's period (the main window's setting, tavrel-cli's initial one), and
// whoever shows its times says so; a file writer gives no operator's period, so such a recording
// stays without a rate in the files it is written to.
#include <optional>

#include "Capture.h"

struct SampleClock {
    // The setting samples are timed at: the recording's, or the operator's period for a recording
    // without a rate; nullopt when there is neither.
    std::optional<SamplingSetting> setting;
    // True when the recording gives no rate of its own.
    bool rateless = false;

    // 0 when there is no setting.
    double PeriodUs() const;
    double RateHz() const;
};

// No operator's period: a recording without a rate stays untimed.
inline constexpr double NO_OPERATOR_PERIOD = 0;

// `recorded`: the recording's sampling, nullopt when it has no rate. `operatorPeriodUs`: the
// operator's period in µs, NO_OPERATOR_PERIOD (or anything not above 0) for none.
SampleClock ClockOf(const std::optional<SamplingSetting>& recorded, double operatorPeriodUs);

#pragma once
// Bounds of the requests that are repeated until the analyzer answers with exactly one byte,
// and of the read-back against an analyzer that stops answering. Without them an absent or
// silent analyzer would hold its caller for ever (or for 165 transfer timeouts).
#include <cstdint>

struct RepeatBound {
    // Consecutive failed transfers after which the analyzer counts as gone.
    int maxFailedInRow;
    // Time since the first attempt after which the host gives up, checked after each attempt.
    std::int64_t timeLimitMicros;
};

inline constexpr RepeatBound TIMEBASE_BOUND{3, 5'000'000};
inline constexpr RepeatBound MEMTEST_BOUND{3, 10'000'000};

// Consecutive chunk timeouts after which a read-back stops asking.
inline constexpr int READBACK_TIMEOUTS_IN_ROW = 3;

// Failed status polls in a row after which waiting for a capture to end gives up: the analyzer
// counts as gone, as for a repeated request.
inline constexpr int STATUS_POLL_FAILURES_IN_ROW = TIMEBASE_BOUND.maxFailedInRow;

#pragma once
// Bounds of the requests that are repeated until the analyzer answers with exactly one
// byte, and what the operator is told when a bound is reached. Without them an absent
// or silent analyzer would hold the window's thread for ever.
#include <cstdint>
#include <string>

#include "device/DeviceLink.h"
#include "shared/Clock.h"

struct RepeatBound {
    // Consecutive failed transfers (-1) after which the analyzer counts as gone.
    int maxFailedInRow;
    // Time since the first attempt after which the host gives up, checked after each attempt.
    std::int64_t timeLimitMicros;
};

inline constexpr RepeatBound TIMEBASE_BOUND{3, 5'000'000};
inline constexpr RepeatBound MEMTEST_BOUND{3, 10'000'000};

// Caption of the confirmations; failures use CAPTION_ERROR.
inline constexpr const char* CAPTION_OK = "OK";

inline constexpr const char* MSG_TIMEBASE_NO_REPLY = "采样参数发送失败：分析仪无有效应答";
inline constexpr const char* MSG_MEMTEST_UNFINISHED = "存储器测试未完成：分析仪在规定时间内未报告结果";

// Run-log line after a read-back in which some chunks came back failed or short.
std::string ReadBackIncompleteLine(int chunks, int incompleteChunks);

// Sends the request with the same parameters until a transfer returns exactly 1 (true)
// or the bound is reached first (false). The reply area is cleared before every attempt,
// so afterwards it holds the last answer only.
bool RequestUntilOneByte(DeviceLink& link, Clock& clock, const RepeatBound& bound, std::uint8_t request,
                         const SetupParams& params, std::uint8_t* reply, int length);

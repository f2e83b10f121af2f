/*
 * Builds the read-back warning line and repeats a one-byte request until it succeeds or its
 * RepeatBound runs out.
 */
#include "acquisition/CommandBounds.h"

#include <algorithm>

std::string ReadBackIncompleteLine(int chunks, int incompleteChunks)
{
    return "回传数据不完整：" + std::to_string(chunks) + " 个数据块中有 " + std::to_string(incompleteChunks) +
           " 个读取失败或数据不足，这些位置保留了原有数据";
}

// The time base and the memory test, the two commands repeated here, answer with one byte.
static_assert(SET_TIMEBASE_REPLY_LENGTH == 1 && MEMTEST_REPLY_LENGTH == 1);
constexpr int ONE_BYTE_REPLY = 1;

bool RequestUntilOneByte(DeviceLink& link, Clock& clock, const RepeatBound& bound, std::uint8_t request,
                         const SetupParams& params, std::uint8_t* reply, int length)
{
    const std::int64_t start = clock.NowMicros();
    int failedInRow = 0;
    for (;;) {
        std::fill(reply, reply + length, std::uint8_t{0});
        const int count = link.UsbVendorRequest(DIR_IN, request, params, reply, length);
        if (count == ONE_BYTE_REPLY)
            return true;
        // Only -1 counts as a failure; 0 or a longer reply resets the run, so then only the time
        // limit ends the loop.
        failedInRow = count == -1 ? failedInRow + 1 : 0;
        // With TIMEBASE_BOUND this gives up after the third -1 in a row or once 5 s have passed.
        if (failedInRow >= bound.maxFailedInRow || clock.NowMicros() - start >= bound.timeLimitMicros)
            return false;
    }
}

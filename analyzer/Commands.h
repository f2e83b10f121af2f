#pragma once
// The analyzer's command set. Every request is a vendor-type IN control transfer
// on the default control endpoint.
#include <array>
#include <cstdint>

inline constexpr std::uint16_t ANALYZER_VID = 0x03EB;
inline constexpr std::uint16_t ANALYZER_PID = 0xC7B4;

inline constexpr std::uint8_t REQ_START = 1;
inline constexpr std::uint8_t REQ_READ_CHUNK = 3;
inline constexpr std::uint8_t REQ_SET_TIMEBASE = 4;
inline constexpr std::uint8_t REQ_READ_DONE = 6;
inline constexpr std::uint8_t REQ_MEMTEST = 7;
inline constexpr std::uint8_t REQ_STATUS = 100;

inline constexpr std::uint8_t DIR_IN = 1;
inline constexpr std::uint8_t DIR_OUT = 0;

inline constexpr int READ_CHUNK_SIZE = 200;
inline constexpr int USB_TIMEOUT_MS = 5000;

// wLength of each request.
inline constexpr int START_LENGTH = 4;
inline constexpr int SET_TIMEBASE_LENGTH = 4;
inline constexpr int STATUS_LENGTH = 8;
inline constexpr int MEMTEST_LENGTH = 8;
inline constexpr int READ_DONE_LENGTH = 1;

// Length of each reply the analyzer sends back (a chunk is as long as asked for).
inline constexpr int START_REPLY_LENGTH = 4;
inline constexpr int SET_TIMEBASE_REPLY_LENGTH = 1;
inline constexpr int STATUS_REPLY_LENGTH = 5;
inline constexpr int MEMTEST_REPLY_LENGTH = 1;
inline constexpr int READ_DONE_REPLY_LENGTH = 1;

// Device states, byte 0 of the REQ_STATUS reply.
inline constexpr std::uint8_t STATE_IDLE = 0;
inline constexpr std::uint8_t STATE_RETURNING_DATA = 2;
inline constexpr std::uint8_t STATE_ARMED = 4;
inline constexpr std::uint8_t STATE_SAMPLING = 5;

// Time-base replies.
inline constexpr std::uint8_t TIMEBASE_ACCEPTED = 0x00;
inline constexpr std::uint8_t TIMEBASE_REFUSED = 0xFF;

// Bytes 0-1 become wValue, bytes 2-3 wIndex, low byte first.
using SetupParams = std::array<std::uint8_t, 4>;

inline constexpr std::uint8_t RequestType(std::uint8_t direction)
{
    return static_cast<std::uint8_t>(0x40 | (direction << 7));
}
inline constexpr std::uint16_t WValue(const SetupParams& p)
{
    return static_cast<std::uint16_t>(p[0] + 256 * p[1]);
}
inline constexpr std::uint16_t WIndex(const SetupParams& p)
{
    return static_cast<std::uint16_t>(p[2] + 256 * p[3]);
}

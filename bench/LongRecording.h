#pragma once
// A long recording of eight busy lines for the benchmarks that need one on disk (compare,
// start-up with a file): samples at 1 MHz, the signals stretched over `ticksPer` samples a tick.
#include <bit>
#include <cstdint>

#include "LogicData.h"

// One sample of eight lines at time t (in signal ticks): D1 UART lines of 16 bytes, D2/D3 an I2C
// write of three bytes every 5000 ticks, D4 a PWM whose duty steps, D5 a clock, D6 a slow
// enable, D7 high, D8 low.
inline std::uint8_t SignalSampleAt(std::uint64_t t)
{
    static const char TEXT[] = "temperature=21.5C humidity=40% ok\r\n";
    std::uint8_t v = 0x40;
    // UART, 9 ticks a bit, 8N1, a line every 10000 ticks.
    {
        const std::uint64_t frame = t / 10000, p = t % 10000, byte = p / 90, bit = p % 90 / 9;
        bool level = true;
        if (byte < 16) {
            const auto c = static_cast<std::uint8_t>(TEXT[(frame * 16 + byte) % (sizeof TEXT - 1)]);
            level = bit == 0 ? false : bit == 9 ? true : (c >> (bit - 1)) & 1;
        }
        v |= level ? 0x01 : 0;
    }
    // I2C: start, three bytes of 9 bits (10 ticks each, the ninth the acknowledge), stop.
    {
        const std::uint64_t n = t / 5000, p = t % 5000;
        bool scl = true, sda = true;
        if (p < 10) {
            sda = p < 5;
        } else if (p < 280) {
            const std::uint64_t k = (p - 10) / 10, q = (p - 10) % 10, bit = k % 9;
            const std::uint8_t bytes[3] = {0xA0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n * 7)};
            scl = q >= 5;
            sda = bit == 8 ? false : (bytes[k / 9] >> (7 - bit)) & 1;
        } else if (p < 290) {
            scl = p >= 285;
            sda = p >= 288;
        }
        v |= (scl ? 0x02 : 0) | (sda ? 0x04 : 0);
    }
    v |= t % 1000 < 100 + t / 1000 % 9 * 100 ? 0x08 : 0;
    v |= (t / 50) & 1 ? 0x10 : 0;
    v |= (t / 250000) & 1 ? 0x20 : 0;
    return v;
}

inline LogicData LongRecording(std::uint64_t samples, std::uint64_t ticksPer)
{
    LogicData data;
    data.unitSize = 1;
    data.channelNames = DefaultChannelNameList(8);
    data.sampling = SamplingSetting{1.0, std::nullopt};
    data.units.resize(samples);
    for (std::uint64_t i = 0; i < samples; ++i)
        data.units[i] = SignalSampleAt(i / ticksPer);
    return data;
}

// The edges over all channels: samples where a line differs from the sample before.
inline std::uint64_t EdgeCount(const LogicData& data)
{
    std::uint64_t edges = 0;
    for (std::size_t i = 1; i < data.units.size(); ++i)
        edges += static_cast<std::uint64_t>(std::popcount(static_cast<unsigned>(data.units[i] ^ data.units[i - 1])));
    return edges;
}

#pragma once
// Recorded logic data of any length and width, as files of the field hold it: the value that
// files are read into and written from, apart from the window's fixed view (Capture.h).
//
// Shape, decided once:
// - `units`: one unit of `unitSize` bytes (1..8) per sample, samples in order, the unit's bytes
//   little-endian; bit n of a unit (bit n % 8 of byte n / 8) is the level of channel n. This is
//   the layout of the field's session files and of "sigrok-cli -O binary", so a file's samples
//   are held as they come and written as they are.
// - `channelNames`: one name per logic channel, 1..64 of them and never more than the unit holds
//   (unitSize * 8); a channel without a name of its own is "D<n>".
// - `sampling`: the period the samples were taken at; nullopt when the file gives no rate (the
//   windows then time it at the operator's period: SampleClock.h). A file of this program gives the operator's period and the time
//   base exactly; another tool's file gives its rate as a period without a time base.
// - `readBackAt`, `failedChunks`: this program's own record of a read-back, when the file has it.
// - `patternMatchAt`: the first sample where the pattern of capture --until holds, when the
//   capture was kept for it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Capture.h"

inline constexpr int MAX_LOGIC_CHANNELS = 64;
inline constexpr std::size_t MAX_UNIT_SIZE = 8;
// The most sample bytes held in memory at once: a file whose samples would take more is refused
// with one line before anything is allocated.
inline constexpr std::uint64_t MAX_HELD_SAMPLE_BYTES = std::uint64_t{4} << 30;

// What a reader may hold of a file's samples: a file beyond it is refused before anything is
// allocated.
struct HoldLimit {
    std::uint64_t bytes = MAX_HELD_SAMPLE_BYTES;
    std::uint64_t samples = UINT64_MAX;
    // The memory the samples may take: reading a file bounds it by what the machine has free.
    std::uint64_t memory = UINT64_MAX;
};

struct LogicData {
    std::size_t unitSize = 1;
    std::vector<std::uint8_t> units;
    std::vector<std::string> channelNames;
    std::optional<SamplingSetting> sampling;
    std::optional<std::chrono::system_clock::time_point> readBackAt;
    std::vector<ChunkFailure> failedChunks;
    std::optional<std::uint64_t> patternMatchAt;

    std::uint64_t SampleCount() const { return units.size() / unitSize; }
    int ChannelCount() const { return static_cast<int>(channelNames.size()); }
    // True when no chunk of a read-back failed (and for every file of another tool).
    bool Complete() const { return failedChunks.empty(); }
    bool Level(std::uint64_t sample, int channel) const
    {
        return (units[sample * unitSize + static_cast<std::size_t>(channel) / 8] >> (channel % 8)) & 1;
    }
    // The period in microseconds from the time base when known, the recorded one otherwise; 0 when
    // the rate is unknown (ClockOf gives the operator's period then).
    double RealPeriodUs() const;
    // 0 when unknown.
    double SampleRateHz() const;

    friend bool operator==(const LogicData&, const LogicData&) = default;
};

// The bytes a unit takes for `channels` logic channels.
inline constexpr std::size_t UnitSizeFor(int channels) { return static_cast<std::size_t>((channels + 7) / 8); }

// "D1" .. "D<count>".
std::vector<std::string> DefaultChannelNameList(int count);

// The names of channels 1-8 as the window's fields show them: a channel the data lacks, or one
// without a name, is "D1" .. "D8".
ChannelNames FirstChannelNames(const LogicData& data);

// A read-back's worth of samples as data: one byte a sample, channels 1-8 named `names`.
LogicData ReadBackData(const SampleArray& samples, const ChannelNames& names = DefaultChannelNames(),
                       std::optional<SamplingSetting> sampling = SamplingSetting{});

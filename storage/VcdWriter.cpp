// Value change dump: one 1-bit wire per channel (up to 64), only the changes, every timestamp
// from its sample index, and a last timestamp one period after the last sample so it keeps its
// length.
#include <cctype>
#include <algorithm>
#include <charconv>

#include "CaptureKeys.h"
#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "VcdGrid.h"

namespace {

// VCD names are single words: white space becomes '_', and every reader reads it so.
std::string VcdName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '_';
    return out;
}

// '#', up to 20 digits and the line end.
constexpr std::size_t MAX_STAMP_CHARS = 22;

// One printable character per channel, '!' to '`' for 64 channels.
char Identifier(int channel) { return static_cast<char>('!' + channel); }

// Without a rate the timestamps count samples (1 ns each, as a timescale must be given), and the
// comment says so, so that the file reads back without a rate.
constexpr double SAMPLE_NUMBER_PERIOD_US = 0.001;

}  // namespace

std::string WriteVcd(const LogicData& data, ByteSink& sink)
{
    const FileChannelNameList names = NamesForFile(data.channelNames, CaptureFormat::Vcd);
    if (!names.error.empty())
        return names.error;
    const VcdGrid grid = VcdGrid::Of(data.sampling.value_or(SamplingSetting{SAMPLE_NUMBER_PERIOD_US, std::nullopt}));
    const int channels = data.ChannelCount();
    std::string out;
    out += "$version Tavrel $end\n$comment tavrel";
    if (!data.sampling)
        out += " sample_rate=unknown";
    for (const auto& [key, value] : CaptureKeys(data))
        out += " " + key + "=" + value;
    out += " $end\n$timescale " + grid.TimescaleText() + " $end\n$scope module tavrel $end\n";
    for (int n = 0; n < channels; ++n)
        out += std::string("$var wire 1 ") + Identifier(n) + " " + VcdName(names.names[n]) + " $end\n";
    out += "$upscope $end\n$enddefinitions $end\n";
    if (!sink.Write(out))
        return SINK_FAILED;
    const std::uint64_t samples = data.SampleCount();
    // Written in blocks: a timestamp and at most every channel's change per sample.
    char block[64 * 1024];
    char* p = block;
    bool written = true;
    const auto flush = [&] {
        written = written && sink.Write(std::string_view(block, static_cast<std::size_t>(p - block)));
        p = block;
    };
    const auto stamp = [&](std::int64_t index) {
        if (p + MAX_STAMP_CHARS + 3 * MAX_LOGIC_CHANNELS > block + sizeof block)
            flush();
        *p++ = '#';
        p = std::to_chars(p, p + MAX_STAMP_CHARS, grid.Time(index)).ptr;
        *p++ = '\n';
    };
    const auto value = [&](std::uint64_t sample, int n) {
        *p++ = data.Level(sample, n) ? '1' : '0';
        *p++ = Identifier(n);
        *p++ = '\n';
    };
    if (samples > 0) {
        stamp(0);
        for (int n = 0; n < channels; ++n)
            value(0, n);
    }
    const std::size_t unit = data.unitSize;
    for (std::uint64_t i = 1; written && i < samples; ++i) {
        const std::uint8_t* now = data.units.data() + i * unit;
        const std::uint8_t* before = now - unit;
        if (std::equal(now, now + unit, before))
            continue;
        stamp(static_cast<std::int64_t>(i));
        for (int n = 0; n < channels; ++n)
            if (((now[n / 8] ^ before[n / 8]) >> (n % 8)) & 1)
                value(i, n);
    }
    stamp(static_cast<std::int64_t>(samples));
    flush();
    return written ? std::string() : std::string(SINK_FAILED);
}

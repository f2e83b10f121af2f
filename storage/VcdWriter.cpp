// Value change dump: one 1-bit wire per channel, only the changes, every timestamp from its
// sample index, and a last timestamp one period after the last sample so it keeps its length.
#include <cctype>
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

char Identifier(int channel) { return static_cast<char>('!' + channel); }

void AppendValue(std::string& out, int channel, std::uint8_t sample)
{
    out += ((sample >> channel) & 1) ? '1' : '0';
    out += Identifier(channel);
    out += '\n';
}

}  // namespace

EncodeResult EncodeVcd(const Capture& capture)
{
    const FileChannelNames names = NamesForFile(capture.channelNames, CaptureFormat::Vcd);
    if (!names.error.empty())
        return Failed<EncodeResult>(names.error);
    const VcdGrid grid = VcdGrid::Of(capture.sampling);
    std::string out;
    out.reserve(64 * 1024);
    out += "$version Tavrel $end\n$comment tavrel";
    for (const auto& [key, value] : CaptureKeys(capture))
        out += " " + key + "=" + value;
    out += " $end\n$timescale " + grid.TimescaleText() + " $end\n$scope module tavrel $end\n";
    for (int n = 0; n < CHANNEL_COUNT; ++n)
        out += std::string("$var wire 1 ") + Identifier(n) + " " + VcdName(names.names[n]) + " $end\n";
    out += "$upscope $end\n$enddefinitions $end\n#0\n";
    for (int n = 0; n < CHANNEL_COUNT; ++n)
        AppendValue(out, n, capture.samples[0]);
    // At most a timestamp and eight changes per sample, written into one buffer.
    std::string body(static_cast<std::size_t>(SAMPLE_COUNT + 1) * (MAX_STAMP_CHARS + 3 * CHANNEL_COUNT), '\0');
    char* p = body.data();
    const auto stamp = [&](std::int64_t index) {
        *p++ = '#';
        p = std::to_chars(p, p + MAX_STAMP_CHARS, grid.Time(index)).ptr;
        *p++ = '\n';
    };
    for (std::int64_t i = 1; i < SAMPLE_COUNT; ++i) {
        const std::uint8_t changed = capture.samples[i] ^ capture.samples[i - 1];
        if (changed == 0)
            continue;
        stamp(i);
        for (int n = 0; n < CHANNEL_COUNT; ++n) {
            if ((changed >> n) & 1) {
                *p++ = ((capture.samples[i] >> n) & 1) ? '1' : '0';
                *p++ = Identifier(n);
                *p++ = '\n';
            }
        }
    }
    stamp(SAMPLE_COUNT);
    out.append(body.data(), p);
    return EncodeResult(std::move(out));
}

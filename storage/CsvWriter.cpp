// CSV for spreadsheets and scripts: a header with the channel names, then one row per
// sample with its time in microseconds (to the nanosecond), or its number without a rate, and
// every channel's level.
#include <charconv>

#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "SampleTimes.h"

namespace {

// RFC 4180: a field with a comma, quote or line break is quoted, its quotes doubled.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

void AppendMicros(std::string& out, std::int64_t ns)
{
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, ns / 1000).ptr;
    const auto fraction = static_cast<int>(ns % 1000);
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 100);
    *end++ = static_cast<char>('0' + fraction / 10 % 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    out.append(buffer, end);
}

}  // namespace

std::string WriteCsv(const LogicData& data, ByteSink& sink)
{
    const FileChannelNameList names = NamesForFile(data.channelNames, CaptureFormat::Csv);
    if (!names.error.empty())
        return names.error;
    // Without a rate the first column counts samples.
    std::string out = data.sampling ? "time_us" : "sample";
    for (const std::string& name : names.names) {
        out += ',';
        out += CsvField(name);
    }
    out += '\n';
    const std::uint64_t samples = data.SampleCount();
    const int channels = data.ChannelCount();
    // Written in blocks of about this size.
    constexpr std::size_t BLOCK = 64 * 1024;
    out.reserve(BLOCK + 32 + 2 * static_cast<std::size_t>(channels));
    for (std::uint64_t i = 0; i < samples; ++i) {
        if (out.size() >= BLOCK) {
            if (!sink.Write(out))
                return SINK_FAILED;
            out.clear();
        }
        const auto index = static_cast<std::int64_t>(i);
        if (data.sampling) {
            AppendMicros(out, SampleTimeNs(*data.sampling, index));
        } else {
            char number[24];
            out.append(number, std::to_chars(number, number + sizeof number, index).ptr);
        }
        for (int n = 0; n < channels; ++n) {
            out += ',';
            out += data.Level(i, n) ? '1' : '0';
        }
        out += '\n';
    }
    return sink.Write(out) ? std::string() : std::string(SINK_FAILED);
}

// CSV for spreadsheets and scripts: a header with the channel names, then one row per
// sample with its time in microseconds (to the nanosecond) and the eight levels.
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

EncodeResult EncodeCsv(const Capture& capture)
{
    const FileChannelNames names = NamesForFile(capture.channelNames, CaptureFormat::Csv);
    if (!names.error.empty())
        return Failed<EncodeResult>(names.error);
    std::string out = "time_us";
    for (const std::string& name : names.names) {
        out += ',';
        out += CsvField(name);
    }
    out += '\n';
    out.reserve(out.size() + SAMPLE_COUNT * 28);
    for (std::int64_t i = 0; i < SAMPLE_COUNT; ++i) {
        AppendMicros(out, SampleTimeNs(capture.sampling, i));
        for (int n = 0; n < CHANNEL_COUNT; ++n) {
            out += ',';
            out += ((capture.samples[i] >> n) & 1) ? '1' : '0';
        }
        out += '\n';
    }
    return EncodeResult(std::move(out));
}

// CSV for spreadsheets and scripts: a header with the channel names, then one row per
// sample with its time in microseconds (to the nanosecond), or its number without a rate, and
// every channel's level.
#include <charconv>
#include <utility>

#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "SampleClock.h"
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

namespace {

// Rows as the samples come: the header first, then one row per sample, written in blocks.
class CsvStream final : public LogicStreamWriter {
public:
    Outcome Begin(const LogicData& shape, ByteSink& sink) override
    {
        const FileChannelNameList names = NamesForFile(shape.channelNames, CaptureFormat::Csv);
        if (!names.Ok())
            return Failure{names.error};
        // The recording's own rate: a recording without one keeps counting samples.
        sampling_ = ClockOf(shape.sampling, NO_OPERATOR_PERIOD).setting;
        unit_ = shape.unitSize;
        channels_ = shape.ChannelCount();
        // Without a rate the first column counts samples.
        out_ = sampling_ ? "time_us" : "sample";
        for (const std::string& name : names.names) {
            out_ += ',';
            out_ += CsvField(name);
        }
        out_ += '\n';
        out_.reserve(BLOCK + 32 + 2 * static_cast<std::size_t>(channels_));
        return Flush(sink, false);
    }

    Outcome Units(std::span<const std::uint8_t> units, ByteSink& sink) override
    {
        for (std::size_t at = 0; at + unit_ <= units.size(); at += unit_, ++index_) {
            if (out_.size() >= BLOCK && !sink.Write(std::exchange(out_, std::string())))
                return Failure{SINK_FAILED};
            if (sampling_) {
                AppendMicros(out_, SampleTimeNs(*sampling_, index_));
            } else {
                char number[24];
                out_.append(number, std::to_chars(number, number + sizeof number, index_).ptr);
            }
            for (int n = 0; n < channels_; ++n) {
                out_ += ',';
                out_ += (units[at + static_cast<std::size_t>(n) / 8] >> (n % 8)) & 1 ? '1' : '0';
            }
            out_ += '\n';
        }
        return {};
    }

    Outcome End(ByteSink& sink) override { return Flush(sink, true); }

private:
    // Written in blocks of about this size.
    static constexpr std::size_t BLOCK = 64 * 1024;

    Outcome Flush(ByteSink& sink, bool always)
    {
        return SinkTook(!(always || out_.size() >= BLOCK) || sink.Write(std::exchange(out_, std::string())));
    }

    std::optional<SamplingSetting> sampling_;
    std::size_t unit_ = 1;
    int channels_ = 0;
    std::int64_t index_ = 0;
    std::string out_;
};

}  // namespace

std::unique_ptr<LogicStreamWriter> CsvStreamWriter() { return std::make_unique<CsvStream>(); }

Outcome WriteCsv(const LogicData& data, ByteSink& sink) { return WriteWhole(*CsvStreamWriter(), data, sink); }

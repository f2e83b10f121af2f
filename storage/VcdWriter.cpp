// Value change dump: one 1-bit wire per channel (up to 64), only the changes, every timestamp
// from its sample index, and a last timestamp one period after the last sample so it keeps its
// length.
#include <cctype>
#include <algorithm>
#include <charconv>

#include "CaptureKeys.h"
#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "SampleClock.h"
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

namespace {

// Only the changes, as the samples come: each sample is compared with the one before it, the
// last of a piece being kept for the first of the next.
class VcdStream final : public LogicStreamWriter {
public:
    Outcome Begin(const LogicData& data, ByteSink& sink) override
    {
        const FileChannelNameList names = NamesForFile(data.channelNames, CaptureFormat::Vcd);
        if (!names.Ok())
            return Failure{names.error};
        // A file's timescale holds the recording's own rate: a recording without one stays so.
        const SampleClock clock = ClockOf(data.sampling, NO_OPERATOR_PERIOD);
        grid_ = VcdGrid::Of(clock.setting.value_or(SamplingSetting{SAMPLE_NUMBER_PERIOD_US, std::nullopt}));
        channels_ = data.ChannelCount();
        unit_ = data.unitSize;
        std::string out;
        out += "$version Tavrel $end\n$comment tavrel";
        if (!clock.setting)
            out += " sample_rate=unknown";
        for (const auto& [key, value] : CaptureKeys(data))
            out += " " + key + "=" + value;
        out += " $end\n$timescale " + grid_.TimescaleText() + " $end\n$scope module tavrel $end\n";
        for (int n = 0; n < channels_; ++n)
            out += std::string("$var wire 1 ") + Identifier(n) + " " + VcdName(names.names[n]) + " $end\n";
        out += "$upscope $end\n$enddefinitions $end\n";
        return SinkTook(sink.Write(out));
    }

    Outcome Units(std::span<const std::uint8_t> units, ByteSink& sink) override
    {
        for (std::size_t at = 0; written_ && at + unit_ <= units.size(); at += unit_, ++index_) {
            const std::uint8_t* now = units.data() + at;
            if (index_ == 0) {
                Stamp(0, sink);
                for (int n = 0; n < channels_; ++n)
                    Value(now, n);
            } else if (!std::equal(now, now + unit_, before_.begin())) {
                Stamp(index_, sink);
                for (int n = 0; n < channels_; ++n)
                    if (((now[n / 8] ^ before_[static_cast<std::size_t>(n / 8)]) >> (n % 8)) & 1)
                        Value(now, n);
            }
            before_.assign(now, now + unit_);
        }
        return SinkTook(written_);
    }

    // A last timestamp one period after the last sample, so that the file keeps its length.
    Outcome End(ByteSink& sink) override
    {
        Stamp(index_, sink);
        Flush(sink);
        return SinkTook(written_);
    }

private:
    void Flush(ByteSink& sink)
    {
        written_ = written_ && sink.Write(std::string_view(block_, static_cast<std::size_t>(p_ - block_)));
        p_ = block_;
    }
    void Stamp(std::int64_t index, ByteSink& sink)
    {
        if (p_ + MAX_STAMP_CHARS + 3 * MAX_LOGIC_CHANNELS > block_ + sizeof block_)
            Flush(sink);
        *p_++ = '#';
        p_ = std::to_chars(p_, p_ + MAX_STAMP_CHARS, grid_.Time(index)).ptr;
        *p_++ = '\n';
    }
    void Value(const std::uint8_t* unit, int n)
    {
        *p_++ = (unit[n / 8] >> (n % 8)) & 1 ? '1' : '0';
        *p_++ = Identifier(n);
        *p_++ = '\n';
    }

    VcdGrid grid_;
    int channels_ = 0;
    std::size_t unit_ = 1;
    std::int64_t index_ = 0;
    std::vector<std::uint8_t> before_;
    // Written in blocks: a timestamp and at most every channel's change per sample.
    char block_[64 * 1024];
    char* p_ = block_;
    bool written_ = true;
};

}  // namespace

std::unique_ptr<LogicStreamWriter> VcdStreamWriter() { return std::make_unique<VcdStream>(); }

Outcome WriteVcd(const LogicData& data, ByteSink& sink) { return WriteWhole(*VcdStreamWriter(), data, sink); }

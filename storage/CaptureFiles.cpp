#include "CaptureFiles.h"

#include <unistd.h>

#include <ostream>

#include "AtomicFile.h"
#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "MemoryBudget.h"

namespace {

constexpr CaptureFileFormat FORMATS[] = {
    {CaptureFormat::SigrokSession, ".sr", &WriteSigrokSession, &OpenSigrokSession, &DecodeSigrokSession,
     &StreamSigrokSession},
    {CaptureFormat::Vcd, ".vcd", &WriteVcd, &OpenVcd, &DecodeVcd, &StreamVcd},
    {CaptureFormat::Csv, ".csv", &WriteCsv, nullptr, nullptr, nullptr},
    {CaptureFormat::Raw, ".bin", &WriteRaw, nullptr, nullptr, nullptr},
};

const CaptureFileFormat& FormatOf(CaptureFormat format)
{
    for (const CaptureFileFormat& f : FORMATS)
        if (f.format == format)
            return f;
    return FORMATS[0];
}

// A stream (standard output) as a sink.
class StreamSink : public ByteSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    bool Write(std::string_view bytes) override
    {
        return static_cast<bool>(out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    }

private:
    std::ostream& out_;
};

// The format a file's first bytes show, for a name without a known extension.
std::optional<CaptureFormat> SniffFormat(int fd)
{
    char head[4] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    if (n == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4)
        return CaptureFormat::SigrokSession;
    if (n > 0 && head[0] == '$')
        return CaptureFormat::Vcd;
    return std::nullopt;
}

// The window's view of what was read, with what it leaves out or fills up.
OpenResult ForWindow(LogicOpenResult read, CaptureFormat format)
{
    if (!read.data) {
        OpenResult failed = Failure{std::move(read.error)};
        failed.warnings = std::move(read.warnings);
        return failed;
    }
    const LogicData& data = *read.data;
    if (data.SampleCount() == 0)
        return Failure{"no samples in the file"};
    OpenResult result;
    result.capture = WindowCapture(data);
    result.warnings = std::move(read.warnings);
    result.rateKnown = data.sampling.has_value();
    if (data.ChannelCount() > CHANNEL_COUNT)
        result.warnings.push_back({.kind = format == CaptureFormat::Vcd ? FileWarning::Kind::KeptSignals
                                                                         : FileWarning::Kind::KeptChannels,
                                   .count = data.ChannelCount()});
    const auto samples = static_cast<std::int64_t>(data.SampleCount());
    if (samples > SAMPLE_COUNT)
        result.warnings.push_back({.kind = FileWarning::Kind::KeptSamples, .count = samples});
    else if (samples < SAMPLE_COUNT)
        result.warnings.push_back({.kind = FileWarning::Kind::FewSamples, .count = samples});
    return result;
}

// The format of a file to open: by its extension, or by its first bytes for any other name.
std::optional<CaptureFormat> OpenableFormat(const std::string& path, std::string& why)
{
    std::optional<CaptureFormat> format = FormatFromPath(path);
    if (format && FormatOf(*format).open)
        return format;
    const OpenedFile file = OpenRegularFile(path);
    if (file.fd < 0) {
        why = file.error;
        return std::nullopt;
    }
    format = SniffFormat(file.fd);
    ::close(file.fd);
    if (!format)
        why = "not a sigrok session (.sr) or VCD file";
    return format;
}

// A writer whose memory ran out (a session is built whole in memory) says so: the program goes on.
Outcome WriteWithin(Outcome (*write)(const LogicData&, ByteSink&), const LogicData& data, ByteSink& sink)
{
    try {
        return write(data, sink);
    } catch (const std::bad_alloc&) {
        return Failure{"out of memory while writing the file"};
    }
}

}  // namespace

std::optional<CaptureFormat> FormatFromPath(std::string_view path)
{
    for (const CaptureFileFormat& f : FORMATS) {
        const std::string_view ext = f.extension;
        if (path.size() > ext.size() && path.substr(path.size() - ext.size()) == ext)
            return f.format;
    }
    return std::nullopt;
}

const char* FormatExtension(CaptureFormat format) { return FormatOf(format).extension; }

SaveResult SaveCapture(const Capture& capture, const std::string& path, CaptureFormat format)
{
    return SaveCapture(capture, path, format, SaveOptions{});
}

SaveResult SaveCapture(const Capture& capture, const std::string& path, CaptureFormat format, SaveOptions options)
{
    return SaveLogicData(LogicDataOf(capture), path, format, options);
}

SaveResult WriteCaptureToStream(const Capture& capture, std::ostream& out, CaptureFormat format)
{
    return WriteLogicDataToStream(LogicDataOf(capture), out, format);
}

SaveResult SaveLogicData(const LogicData& data, const std::string& path, CaptureFormat format, SaveOptions options)
{
    // A name the file cannot hold is refused before any file is made.
    if (const FileChannelNameList names = NamesForFile(data.channelNames, format); !names.Ok())
        return Failure{names.error};
    const auto write = FormatOf(format).write;
    return WriteFileAtomically(path, [&](ByteSink& sink) { return WriteWithin(write, data, sink); },
                               {options.sync, nullptr});
}

SaveResult WriteLogicDataToStream(const LogicData& data, std::ostream& out, CaptureFormat format)
{
    StreamSink sink(out);
    const Outcome written = WriteWithin(FormatOf(format).write, data, sink);
    if (written.error == SINK_FAILED || !out.flush())
        return Failure{"cannot write to the stream"};
    if (!written.Ok())
        return Failure{written.error};
    return {};
}

LogicOpenResult OpenLogicData(const std::string& path, const HoldLimit& limit)
{
    std::string why;
    const std::optional<CaptureFormat> format = OpenableFormat(path, why);
    if (!format)
        return Failure{why};
    // Held samples take memory: never more than the machine has free for them.
    HoldLimit within = limit;
    within.memory = std::min(limit.memory, MemoryForSamples());
    return FormatOf(*format).open(path, within);
}

LogicOpenResult StreamLogicData(const std::string& path, const LogicStreamCallbacks& to)
{
    std::string why;
    const std::optional<CaptureFormat> format = OpenableFormat(path, why);
    if (!format)
        return Failure{why};
    return FormatOf(*format).stream(path, to);
}

LogicOpenResult DecodeLogicData(std::string_view bytes, CaptureFormat format)
{
    const CaptureFileFormat& f = FormatOf(format);
    if (!f.decode)
        return Failure{std::string(f.extension) + " files are written only"};
    return f.decode(bytes);
}

OpenResult OpenCapture(const std::string& path)
{
    std::string why;
    const std::optional<CaptureFormat> format = OpenableFormat(path, why);
    if (!format)
        return Failure{why};
    return ForWindow(FormatOf(*format).open(path, {.memory = MemoryForSamples()}), *format);
}

OpenResult DecodeCapture(std::string_view bytes, CaptureFormat format)
{
    return ForWindow(DecodeLogicData(bytes, format), format);
}

namespace {

std::unique_ptr<LogicStreamWriter> StreamWriterFor(CaptureFormat format)
{
    switch (format) {
    case CaptureFormat::Raw:
        return RawStreamWriter();
    case CaptureFormat::Csv:
        return CsvStreamWriter();
    case CaptureFormat::Vcd:
        return VcdStreamWriter();
    case CaptureFormat::SigrokSession:
        break;
    }
    return nullptr;
}

}  // namespace

bool WrittenAsSamplesCome(CaptureFormat format) { return StreamWriterFor(format) != nullptr; }

StreamedCopy CopyLogicDataAsItStreams(const std::string& from, const std::string& path, CaptureFormat format,
                                      const std::function<bool(LogicData&)>& adjust)
{
    StreamedCopy copy;
    const std::unique_ptr<LogicStreamWriter> writer = StreamWriterFor(format);
    if (!writer) {
        copy.saved = Failure{std::string(FormatExtension(format)) + " files are written whole"};
        return copy;
    }
    copy.saved = WriteFileAtomically(path, [&](ByteSink& sink) -> Outcome {
        Outcome written;
        bool stopped = false;
        copy.read = StreamLogicData(
            from, {[&](const LogicData& shape, std::uint64_t) {
                       LogicData adjusted = shape;
                       if (adjust && !adjust(adjusted))
                           return !(stopped = true);
                       written = writer->Begin(adjusted, sink);
                       return written.Ok();
                   },
                   [&](std::span<const std::uint8_t> units) {
                       written = writer->Units(units, sink);
                       return written.Ok();
                   },
                   {}});
        if (!copy.read.Ok())
            return Failure{copy.read.error};
        if (stopped)
            return Failure{"stopped before the file began"};
        return written.Ok() ? writer->End(sink) : written;
    });
    return copy;
}

/*
 * Maps each capture format to its encoder, opener, decoder and streamers in one table, and sends
 * every save, open, decode and streaming read through that table. A format is chosen from a path's
 * extension, from a file's first four bytes, or from the first bytes of a pipe. Bytes read from a
 * pipe to judge its format are handed on to the streamer, so none are lost. Saves go through the
 * atomic file writer or a stream sink, and running out of memory while writing becomes a failure.
 * Conversions to raw, CSV or VCD pair a streamed read with a stream writer, so the samples are
 * written as they arrive.
 */
#include "CaptureFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <ostream>

#include "AtomicFile.h"
#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "MemoryBudget.h"

namespace {

// A null entry means the format cannot be opened, decoded or streamed that way, and callers test
// for null before calling. Row order matters: FormatFromPath takes the first matching extension,
// and FormatOf falls back to the first row.
constexpr CaptureFileFormat FORMATS[] = {
    {CaptureFormat::SigrokSession, ".sr", &WriteSigrokSession, &OpenSigrokSession, &DecodeSigrokSession,
     &StreamSigrokSession, &StreamSigrokSessionFrom},
    {CaptureFormat::Vcd, ".vcd", &WriteVcd, &OpenVcd, &DecodeVcd, &StreamVcd, &StreamVcdFrom},
    {CaptureFormat::Csv, ".csv", &WriteCsv, nullptr, nullptr, nullptr, nullptr},
    // Not opened by name: the window and info open only files that say what they hold.
    {CaptureFormat::Raw, ".bin", &WriteRaw, nullptr, &DecodeRaw, &StreamRaw, &StreamRawFrom},
};

const CaptureFileFormat& FormatOf(CaptureFormat format)
{
    for (const CaptureFileFormat& f : FORMATS)
        if (f.format == format)
            return f;
    // A format missing from the table gets the session row.
    return FORMATS[0];
}

// A stream (standard output) as a sink.
class StreamSink : public ByteSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    bool Write(std::string_view bytes) override
    {
        // Returns false once the stream has failed; the stream keeps that failed state, which the
        // later flush in WriteLogicDataToStream also sees.
        return static_cast<bool>(out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    }

private:
    std::ostream& out_;
};

// The format a file's first bytes show, for a name without a known extension.
std::optional<CaptureFormat> SniffFormat(int fd)
{
    char head[4] = {};
    // A single read of up to four bytes. A shorter read cannot be taken for a session, though one
    // '$' byte is enough for a VCD. The caller closes the descriptor, so the moved offset does not
    // matter.
    const ssize_t n = ::read(fd, head, sizeof head);
    if (n == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4)
        return CaptureFormat::SigrokSession;
    if (n > 0 && head[0] == '$')
        return CaptureFormat::Vcd;
    return std::nullopt;
}

// The format of a capture that arrives through a pipe, by its first bytes: a zip, or a VCD's first
// keyword after any white space; anything else is taken for raw samples.
CaptureFormat FormatOfHead(std::string_view head)
{
    if (head.starts_with(std::string_view("PK\x03\x04", 4)))
        return CaptureFormat::SigrokSession;
    const std::size_t start = head.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && head[start] == '$') {
        // The word runs from just after '$' to the next white space, or to the end of the head
        // when none follows. A head of two spaces and "$timescale 1ns" gives start 2 and the word
        // "timescale", so it is a VCD; "$foo" gives "foo", which is taken for raw.
        const std::string_view word = head.substr(start + 1, head.find_first_of(" \t\r\n", start) - start - 1);
        for (const char* keyword : {"date", "version", "timescale", "comment", "scope", "var", "enddefinitions"})
            if (word == keyword)
                return CaptureFormat::Vcd;
    }
    return CaptureFormat::Raw;
}

// The format of a file to open: by its extension, or by its first bytes for any other name.
std::optional<CaptureFormat> OpenableFormat(const std::string& path, std::string& why)
{
    std::optional<CaptureFormat> format = FormatFromPath(path);
    // The extension decides only for formats that can be opened, so a .csv, a .bin or an unknown
    // name is sniffed instead. Sniffing yields only a session or a VCD, so every format returned
    // here has open and stream entries.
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
    // Only std::bad_alloc is caught; any other exception reaches the caller.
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

SaveResult SaveLogicData(const LogicData& data, const std::string& path, CaptureFormat format, SaveOptions options)
{
    // A name the file cannot hold is refused before any file is made.
    if (const FileChannelNameList names = NamesForFile(data.channelNames, format); !names.Ok())
        return Failure{names.error};
    const auto write = FormatOf(format).write;
    // The sync choice is passed through; the capture history passes false to skip the flush.
    return WriteFileAtomically(path, [&](ByteSink& sink) { return WriteWithin(write, data, sink); },
                               {options.sync, nullptr});
}

SaveResult WriteLogicDataToStream(const LogicData& data, std::ostream& out, CaptureFormat format)
{
    StreamSink sink(out);
    const Outcome written = WriteWithin(FormatOf(format).write, data, sink);
    // A sink refusal or a failed flush is reported as the stream's fault, ahead of any encoder
    // reason. The flush is skipped once the sink has refused bytes.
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

LogicOpenResult StreamLogicData(const std::string& path, const LogicStreamCallbacks& to, CaptureFormat format)
{
    const CaptureFileFormat& f = FormatOf(format);
    // Sniffing never returns Raw, so raw samples can only be streamed through this overload. CSV
    // has no streamer and is refused here.
    if (!f.stream)
        return Failure{std::string(f.extension) + " files are written only"};
    return f.stream(path, to);
}

LogicOpenResult StreamLogicDataFrom(int fd, const LogicStreamCallbacks& to, CaptureFormat& format)
{
    // Enough for a VCD's first keyword; a pipe may hand it over in pieces.
    std::string head(64, '\0');
    std::size_t got = 0;
    // Reads until 64 bytes or the end of input, retrying on EINTR, because a pipe may deliver
    // fewer bytes per read. A shorter input leaves a shorter head.
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure{std::string("cannot read: ") + std::strerror(errno)};
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    format = FormatOfHead(head);
    // The head bytes already taken from the descriptor go along with it, so the streamer sees the
    // capture from its start. Each format that FormatOfHead returns has a streamFrom entry.
    return FormatOf(format).streamFrom(fd, std::move(head), to);
}

LogicOpenResult DecodeLogicData(std::string_view bytes, CaptureFormat format)
{
    const CaptureFileFormat& f = FormatOf(format);
    // CSV has no decoder; the session, VCD and raw rows each have one.
    if (!f.decode)
        return Failure{std::string(f.extension) + " files are written only"};
    return f.decode(bytes);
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
        // A session is built whole, so it has no stream writer.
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
        // The shape callback adjusts a copy of the shape. When adjust refuses, stopped is set and
        // returning false stops the reading. The streamed read stays Ok in that case, so stopped
        // is what tells a refusal apart from a finished read.
        copy.read = StreamLogicData(
            from, {[&](const LogicData& shape, std::uint64_t) {
                       LogicData adjusted = shape;
                       if (adjust && !adjust(adjusted))
                           return !(stopped = true);
                       // written keeps the writer's latest outcome. A failure returns false, which
                       // stops the read; that failure is then returned below instead of calling
                       // End.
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
        // End is called only when every Begin and Units call succeeded; otherwise the last failure
        // goes back to the atomic writer.
        return written.Ok() ? writer->End(sink) : written;
    });
    return copy;
}

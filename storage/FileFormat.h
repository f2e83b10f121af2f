#pragma once
// The one interface every capture file format implements: turn logic data into the file's
// bytes, and (for the formats that can be opened) the file's bytes back into logic data.
// Each format lives in its own file; CaptureFiles.cpp lists them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Outcome.h"
#include "ByteSink.h"
#include "CaptureFiles.h"

// The file's bytes, or why the capture could not be encoded.
struct EncodeResult : Outcome {
    EncodeResult() = default;
    explicit EncodeResult(std::string fileBytes) : bytes(std::move(fileBytes)) {}
    std::string bytes;
};

struct CaptureFileFormat {
    CaptureFormat format;
    const char* extension;  // with the dot
    // Writes the file's bytes to the sink as they are made; fails with SINK_FAILED when the sink
    // refused them. Nothing is written when the data cannot be encoded (a channel name the file
    // cannot hold).
    Outcome (*write)(const LogicData& data, ByteSink& sink);
    // Reads a file of this format; nullptr for formats that are written only.
    LogicOpenResult (*open)(const std::string& path, const HoldLimit& limit);
    // Reads the same from bytes in memory (fuzzing, tests); nullptr for write-only formats.
    LogicOpenResult (*decode)(std::string_view bytes);
    // Hands a file's samples on as they are read, holding none; nullptr for write-only formats.
    LogicOpenResult (*stream)(const std::string& path, const LogicStreamCallbacks& to);
    // The same from a descriptor that cannot seek (standard input), whose first bytes (head) were
    // read to tell the format; nullptr for write-only formats.
    LogicOpenResult (*streamFrom)(int fd, std::string head, const LogicStreamCallbacks& to);
};

// A writer of a format whose file is written as its samples come: Begin with the data's shape
// (no units needed), Units with the samples in order (whole units, any number of pieces), End.
// Each fails with why it could not write (SINK_FAILED when the sink refused).
class LogicStreamWriter {
public:
    virtual ~LogicStreamWriter() = default;
    virtual Outcome Begin(const LogicData& shape, ByteSink& sink) = 0;
    virtual Outcome Units(std::span<const std::uint8_t> units, ByteSink& sink) = 0;
    virtual Outcome End(ByteSink& sink) = 0;
};
std::unique_ptr<LogicStreamWriter> CsvStreamWriter();
std::unique_ptr<LogicStreamWriter> RawStreamWriter();
std::unique_ptr<LogicStreamWriter> VcdStreamWriter();

// The whole data through a streaming writer.
inline Outcome WriteWhole(LogicStreamWriter& writer, const LogicData& data, ByteSink& sink)
{
    Outcome written = writer.Begin(data, sink);
    if (written.Ok())
        written = writer.Units(data.units, sink);
    if (written.Ok())
        written = writer.End(sink);
    return written;
}

// The formats, one per file.
Outcome WriteSigrokSession(const LogicData& data, ByteSink& sink);
LogicOpenResult OpenSigrokSession(const std::string& path, const HoldLimit& limit = {});
LogicOpenResult DecodeSigrokSession(std::string_view bytes);
LogicOpenResult StreamSigrokSession(const std::string& path, const LogicStreamCallbacks& to);
// With a bound of its own on the sample bytes held (fuzzing keeps to its memory limit).
LogicOpenResult DecodeSigrokSession(std::string_view bytes, std::uint64_t maxHeldBytes);
// A zip's directory is at its end: its compressed bytes are held, within the memory free for them.
LogicOpenResult StreamSigrokSessionFrom(int fd, std::string head, const LogicStreamCallbacks& to);
// Whether a file is a sigrok session that this program wrote (it carries the program's own keys).
bool IsOwnSigrokSession(const std::string& path);

Outcome WriteVcd(const LogicData& data, ByteSink& sink);
LogicOpenResult OpenVcd(const std::string& path, const HoldLimit& limit = {});
LogicOpenResult DecodeVcd(std::string_view bytes);
LogicOpenResult DecodeVcd(std::string_view bytes, std::uint64_t maxHeldBytes);
LogicOpenResult DecodeVcd(std::string_view bytes, const HoldLimit& limit);
// Its samples laid out as they are handed on, a long steady stretch as one repeated unit where
// the receiver takes it so.
LogicOpenResult StreamVcd(const std::string& path, const LogicStreamCallbacks& to);
// Its text is held as a file's is, within the same bound and the memory free for it.
LogicOpenResult StreamVcdFrom(int fd, std::string head, const LogicStreamCallbacks& to);

Outcome WriteCsv(const LogicData& data, ByteSink& sink);
Outcome WriteRaw(const LogicData& data, ByteSink& sink);
// Raw samples carry neither names nor a rate: one byte per sample, channels D1..D8, rate unknown.
// Opened by name they are not (the window opens files that say what they hold); a reader that
// knows it has raw samples asks for them.
LogicOpenResult DecodeRaw(std::string_view bytes);
LogicOpenResult StreamRaw(const std::string& path, const LogicStreamCallbacks& to);
// Passed on block by block as they arrive, none held.
LogicOpenResult StreamRawFrom(int fd, std::string head, const LogicStreamCallbacks& to);

// A format's whole file in memory (tests, fuzzing).
inline EncodeResult EncodeWith(Outcome (*write)(const LogicData&, ByteSink&), const LogicData& data)
{
    StringSink sink;
    if (Outcome written = write(data, sink); !written.Ok())
        return Failure{std::move(written.error)};
    return EncodeResult(std::move(sink.text));
}
inline EncodeResult EncodeSigrokSession(const LogicData& data) { return EncodeWith(&WriteSigrokSession, data); }
inline EncodeResult EncodeVcd(const LogicData& data) { return EncodeWith(&WriteVcd, data); }

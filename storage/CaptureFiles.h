#pragma once
// Captures as files that the field's tools read: the sigrok session (.sr), VCD, CSV and raw
// bytes. Every front end saves and opens through these calls, at the capture's full length and
// width.
#include <cstdint>
#include <functional>
#include <optional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Outcome.h"
#include "LogicData.h"
#include "FileWarning.h"

enum class CaptureFormat { SigrokSession, Vcd, Csv, Raw };

// The format a file name's extension names (.sr, .vcd, .csv, .bin); nullopt for any other.
std::optional<CaptureFormat> FormatFromPath(std::string_view path);

// Why the file could not be written, when it could not.
struct SaveResult : Outcome {
    SaveResult() = default;
};
struct SaveOptions {
    // Flush to the disk before the file takes its name; the automatic history does without.
    bool sync = true;
};
// Writes every channel and sample atomically: a failed write leaves an existing file as it was.
SaveResult SaveLogicData(const LogicData& data, const std::string& path, CaptureFormat format,
                         SaveOptions options = {});
// The same bytes to a stream (standard output): nothing is written when the data cannot be
// encoded, and a stream that fails is reported.
SaveResult WriteLogicDataToStream(const LogicData& data, std::ostream& out, CaptureFormat format);

// ".sr", ".vcd", ".csv", ".bin".
const char* FormatExtension(CaptureFormat format);

// The data, when the file could be read (Ok()); otherwise why not.
struct LogicOpenResult : Outcome {
    LogicOpenResult() = default;
    std::optional<LogicData> data;
    // What was left out or renamed on the way in; empty when the file was read whole.
    std::vector<FileWarning> warnings;
    // The samples of a file refused for holding more than the limit's samples; 0 otherwise.
    std::uint64_t samplesOverLimit = 0;
};
// Reads a .sr or .vcd file (by its extension, or by its first bytes for any other name) at its full
// length and width, within the limit.
LogicOpenResult OpenLogicData(const std::string& path, const HoldLimit& limit = {});
LogicOpenResult DecodeLogicData(std::string_view bytes, CaptureFormat format);

// Where a file's samples go as they are read, none of them held: `shape` first, once, with the
// data's channels, unit size and rate (no units) and the samples the file declares; then `units`
// with the samples in order, whole units, piece by piece. Either returns false to stop reading.
// `repeats`, when given, takes `count` samples of one unit at once where the file holds them so
// (a VCD's steady stretch), in order with the others; without it they come through `units`.
struct LogicStreamCallbacks {
    std::function<bool(const LogicData& shape, std::uint64_t declaredSamples)> shape;
    std::function<bool(std::span<const std::uint8_t> units)> units;
    std::function<bool(std::span<const std::uint8_t> unit, std::uint64_t count)> repeats;
};
// Reads a file as OpenLogicData does, handing its samples on instead of holding them: a sigrok
// session at any length, a VCD within the bound on its samples (its text is held, its samples
// are laid out block by block).
// The result carries the shape and the warnings (no units), or why the file could not be read to
// its end; a callback that stopped the reading leaves it Ok().
LogicOpenResult StreamLogicData(const std::string& path, const LogicStreamCallbacks& to);
// The same for a file of a format given, whatever its name says: raw samples (.bin), which are
// never told by their name alone.
LogicOpenResult StreamLogicData(const std::string& path, const LogicStreamCallbacks& to, CaptureFormat format);

// The same for a capture arriving on a descriptor that cannot seek (standard input, a pipe): its
// format is told by its first bytes (a sigrok session, a VCD, otherwise raw samples) and set in
// `format` before `to.shape` is called. Raw samples pass through; a session's bytes and a VCD's
// text are held while they are read, within the memory free for them and a VCD file's bound.
LogicOpenResult StreamLogicDataFrom(int fd, const LogicStreamCallbacks& to, CaptureFormat& format);

// Whether a format's file is written as its samples come (raw, CSV, VCD), so that a file of any
// length converts into it without being held; a session is written whole.
bool WrittenAsSamplesCome(CaptureFormat format);

// Reads `from` and writes `path` in `format` (one written as its samples come) while it reads,
// holding none of the samples. `adjust` may change the shape (the channel names) before the file
// begins; when it returns false nothing is written. `path` is replaced only once all of `from` was
// read and written: `read` says why the reading failed, `saved` why the writing did.
struct StreamedCopy {
    LogicOpenResult read;
    SaveResult saved;
};
StreamedCopy CopyLogicDataAsItStreams(const std::string& from, const std::string& path, CaptureFormat format,
                                      const std::function<bool(LogicData&)>& adjust = {});

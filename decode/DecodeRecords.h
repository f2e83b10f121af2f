#pragma once
// What the decoder process writes back on its standard output (DecodeProtocol.h), one record a
// line in the wire format of DecodeWire.h. Each record is a value here, written by the decoder
// process with AppendRecord and read by the programs with ParseRecord, so that its fields are
// laid out in one place.
//
// During a run, as it happens:
//   instance N INSTANCE DECODER    decoder N of the stack (0 = bottom) is "uart-1", of "uart"
//   ann N START END CLASS ROW TEXT...   an annotation of decoder N: samples START..END (64 bit),
//                                  annotation class and row (-1: none), every text, longest first
//   loading ID / loaded ID         around the import of a decoder the run loads, written at once,
//                                  so that the program can bound an import that hangs
//   progress DONE TOTAL            samples fed so far
//   error LINE                     why the run failed, once
//   refused LINE                   the same when the set-up was refused before any sample
//   detail LINE                    what the decoder library logged with it (a Python traceback)
//   end                            the last line of a run that went to its end, failed or not
// Before a catalog (DecodeProtocol.h), as each decoder is loaded:
//   loading ID                     so that the program can tell which one hangs and ask again without it
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace decode_protocol {

struct InstanceRecord {
    std::uint64_t place = 0;  // in the stack, 0 = bottom
    std::string instance;     // "uart-1"
    std::string decoder;      // "uart"
    friend bool operator==(const InstanceRecord&, const InstanceRecord&) = default;
};

struct AnnotationRecord {
    std::uint64_t place = 0;  // of the decoder that gave it, as InstanceRecord
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    int annotationClass = 0;
    int row = -1;
    std::vector<std::string> texts;
    friend bool operator==(const AnnotationRecord&, const AnnotationRecord&) = default;
};

struct LoadingRecord {
    std::string decoder;
    friend bool operator==(const LoadingRecord&, const LoadingRecord&) = default;
};

struct LoadedRecord {
    std::string decoder;
    friend bool operator==(const LoadedRecord&, const LoadedRecord&) = default;
};

struct ProgressRecord {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    friend bool operator==(const ProgressRecord&, const ProgressRecord&) = default;
};

struct ErrorRecord {
    std::string why;
    friend bool operator==(const ErrorRecord&, const ErrorRecord&) = default;
};

struct RefusedRecord {
    std::string why;
    friend bool operator==(const RefusedRecord&, const RefusedRecord&) = default;
};

struct DetailRecord {
    std::string line;
    friend bool operator==(const DetailRecord&, const DetailRecord&) = default;
};

struct EndRecord {
    friend bool operator==(const EndRecord&, const EndRecord&) = default;
};

using RunRecord = std::variant<InstanceRecord, AnnotationRecord, LoadingRecord, LoadedRecord, ProgressRecord,
                               ErrorRecord, RefusedRecord, DetailRecord, EndRecord>;

// Appends the record's line, newline included.
void AppendRecord(std::string& out, const InstanceRecord& record);
void AppendRecord(std::string& out, const AnnotationRecord& record);
void AppendRecord(std::string& out, const LoadingRecord& record);
void AppendRecord(std::string& out, const LoadedRecord& record);
void AppendRecord(std::string& out, const ProgressRecord& record);
void AppendRecord(std::string& out, const ErrorRecord& record);
void AppendRecord(std::string& out, const RefusedRecord& record);
void AppendRecord(std::string& out, const DetailRecord& record);
void AppendRecord(std::string& out, const EndRecord& record);
void AppendRecord(std::string& out, const RunRecord& record);

// The record one line holds (without its newline); nullopt for a line that is no record: an
// unknown name, a field too many or too few, or a number that is none.
std::optional<RunRecord> ParseRecord(std::string_view line);

}  // namespace decode_protocol

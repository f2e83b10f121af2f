/*
 * Turns each run record into one wire line and back. Each Layout specialisation pairs a record's
 * tag with a Write, which adds the fields after the tag, and a Read, which checks the field count
 * of the split line and parses its numbers. Append writes a line from the tag and Write;
 * ParseRecord splits a line and ReadAny tries the RunRecord alternatives in variant order until
 * one's tag equals the first field. Records of one text field share OneText, so a new record needs
 * its Layout, its AppendRecord overload and its place in the variant.
 */
#include "DecodeRecords.h"

#include <iterator>
#include <utility>

#include "DecodeWire.h"

namespace decode_protocol {
namespace {

using Fields = std::vector<std::string>;

// Each record's layout on the wire: its name, the writer of its fields after the name and the
// reader of the line's fields (the name being f[0], the texts moved out of them), side by side.
template <typename Record>
struct Layout;

// A record of one text field.
template <typename Record, std::string Record::*text>
struct OneText {
    static void Write(LineWriter& line, const Record& r) { line.Field(r.*text); }
    // Exactly the name and the text: "loading" alone, or with two ids after it, is no record.
    static std::optional<Record> Read(Fields& f)
    {
        if (f.size() != 2)
            return std::nullopt;
        Record r;
        r.*text = std::move(f[1]);
        return r;
    }
};

template <>
struct Layout<InstanceRecord> {
    static constexpr std::string_view TAG = "instance";
    static void Write(LineWriter& line, const InstanceRecord& r) { line.Unsigned(r.place).Field(r.instance).Field(r.decoder); }
    static std::optional<InstanceRecord> Read(Fields& f)
    {
        // A field count other than 4 leaves place empty, so a wrong count and a bad number are
        // turned away alike; "instance 0 uart-1 uart" gives place 0, "uart-1", "uart".
        const auto place = f.size() == 4 ? ParseUnsigned(f[1]) : std::nullopt;
        if (!place)
            return std::nullopt;
        return InstanceRecord{*place, std::move(f[2]), std::move(f[3])};
    }
};

template <>
struct Layout<AnnotationRecord> {
    static constexpr std::string_view TAG = "ann";
    static void Write(LineWriter& line, const AnnotationRecord& r)
    {
        line.Unsigned(r.place).Unsigned(r.start).Unsigned(r.end).Number(r.annotationClass).Number(r.row);
        for (const std::string& text : r.texts)
            line.Field(text);
    }
    static std::optional<AnnotationRecord> Read(Fields& f)
    {
        // The name and five numbers at least; every field after the sixth is a text, so an
        // annotation may carry none. "ann 1 100 250 3 -1 A" gives place 1, samples 100..250, class
        // 3, row -1, texts {"A"}.
        if (f.size() < 6)
            return std::nullopt;
        const auto place = ParseUnsigned(f[1]);
        const auto start = ParseUnsigned(f[2]);
        const auto end = ParseUnsigned(f[3]);
        const auto annotationClass = ParseInt(f[4]);
        const auto row = ParseInt(f[5]);
        if (!place || !start || !end || !annotationClass || !row)
            return std::nullopt;
        return AnnotationRecord{*place, *start, *end, *annotationClass, *row,
                                Fields(std::make_move_iterator(f.begin() + 6), std::make_move_iterator(f.end()))};
    }
};

template <>
struct Layout<LoadingRecord> : OneText<LoadingRecord, &LoadingRecord::decoder> {
    static constexpr std::string_view TAG = "loading";
};

template <>
struct Layout<LoadedRecord> : OneText<LoadedRecord, &LoadedRecord::decoder> {
    static constexpr std::string_view TAG = "loaded";
};

template <>
struct Layout<ProgressRecord> {
    static constexpr std::string_view TAG = "progress";
    static void Write(LineWriter& line, const ProgressRecord& r) { line.Unsigned(r.done).Unsigned(r.total); }
    static std::optional<ProgressRecord> Read(Fields& f)
    {
        // Both numbers are read only when there are exactly three fields, so "progress 5" is
        // refused.
        const auto done = f.size() == 3 ? ParseUnsigned(f[1]) : std::nullopt;
        const auto total = f.size() == 3 ? ParseUnsigned(f[2]) : std::nullopt;
        if (!done || !total)
            return std::nullopt;
        return ProgressRecord{*done, *total};
    }
};

template <>
struct Layout<ErrorRecord> : OneText<ErrorRecord, &ErrorRecord::why> {
    static constexpr std::string_view TAG = "error";
};

template <>
struct Layout<RefusedRecord> : OneText<RefusedRecord, &RefusedRecord::why> {
    static constexpr std::string_view TAG = "refused";
};

template <>
struct Layout<DetailRecord> : OneText<DetailRecord, &DetailRecord::line> {
    static constexpr std::string_view TAG = "detail";
};

template <>
struct Layout<EndRecord> {
    static constexpr std::string_view TAG = "end";
    // Nothing follows the name; its Read turns away any extra field.
    static void Write(LineWriter&, const EndRecord&) {}
    static std::optional<EndRecord> Read(Fields& f)
    {
        if (f.size() != 1)
            return std::nullopt;
        return EndRecord{};
    }
};

template <typename Record>
void Append(std::string& out, const Record& record)
{
    // The writer starts the line with the tag and End finishes it, so AppendRecord appends one
    // whole line, newline included.
    LineWriter line(out, Layout<Record>::TAG);
    Layout<Record>::Write(line, record);
    line.End();
}

// The alternative of RunRecord whose name the line carries, read by its layout.
template <std::size_t... I>
std::optional<RunRecord> ReadAny(Fields f, std::index_sequence<I...>)
{
    std::optional<RunRecord> found;
    // True as soon as the tag matches, even when the fields do not read, so the fold stops there
    // and found stays empty: a known name with bad fields is not tried as another record.
    const auto tryOne = [&]<typename Record>(Record*) {
        if (f[0] != Layout<Record>::TAG)
            return false;
        if (std::optional<Record> r = Layout<Record>::Read(f))
            found = std::move(*r);
        return true;
    };
    (tryOne(static_cast<std::variant_alternative_t<I, RunRecord>*>(nullptr)) || ...);
    return found;
}

}  // namespace

void AppendRecord(std::string& out, const InstanceRecord& r) { Append(out, r); }
void AppendRecord(std::string& out, const AnnotationRecord& r) { Append(out, r); }
void AppendRecord(std::string& out, const LoadingRecord& r) { Append(out, r); }
void AppendRecord(std::string& out, const LoadedRecord& r) { Append(out, r); }
void AppendRecord(std::string& out, const ProgressRecord& r) { Append(out, r); }
void AppendRecord(std::string& out, const ErrorRecord& r) { Append(out, r); }
void AppendRecord(std::string& out, const RefusedRecord& r) { Append(out, r); }
void AppendRecord(std::string& out, const DetailRecord& r) { Append(out, r); }
void AppendRecord(std::string& out, const EndRecord& r) { Append(out, r); }

void AppendRecord(std::string& out, const RunRecord& record)
{
    // Dispatches to the same Append as the typed overloads, so a record written as a variant gives
    // the same line.
    std::visit([&](const auto& r) { Append(out, r); }, record);
}

std::optional<RunRecord> ParseRecord(std::string_view line)
{
    // One index per variant alternative lets ReadAny name each record type without listing them.
    return ReadAny(SplitLine(line), std::make_index_sequence<std::variant_size_v<RunRecord>>());
}

}  // namespace decode_protocol

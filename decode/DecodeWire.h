#pragma once
// How the programs and their decoder process write a record on the pipe between them: one line of
// fields separated by tabs, the first field naming the record. In a field a backslash, a tab, a
// newline and a carriage return are written "\\", "\t", "\n", "\r"; any other byte as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace decode_protocol {

// A record being written: fields are added escaped, End() closes the line.
class LineWriter {
public:
    explicit LineWriter(std::string& out, std::string_view tag) : out_(out) { out_.append(tag); }
    LineWriter& Field(std::string_view text);
    LineWriter& Number(std::int64_t value);
    LineWriter& Unsigned(std::uint64_t value);
    void End() { out_.push_back('\n'); }

private:
    std::string& out_;
};

// The fields of one line (without its newline), unescaped. The first is the record's name.
std::vector<std::string> SplitLine(std::string_view line);

// Whole numbers of a record; nullopt when the field is none (or, for ParseInt, beyond an int).
std::optional<std::uint64_t> ParseUnsigned(std::string_view field);
std::optional<std::int64_t> ParseSigned(std::string_view field);
std::optional<int> ParseInt(std::string_view field);

}  // namespace decode_protocol

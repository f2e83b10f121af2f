/*
 * Writes and reads the tab-separated record lines of the pipe. LineWriter appends a tab and then
 * the escaped field to a string the caller owns, SplitLine splits a line at the tabs and undoes
 * the escapes, and the Parse functions accept a field only when the whole of it is one number.
 */
#include "DecodeWire.h"

#include <charconv>
#include <cstdint>

namespace decode_protocol {

LineWriter& LineWriter::Field(std::string_view text)
{
    out_.push_back('\t');
    for (const char c : text) {
        switch (c) {
        case '\\':
            out_.append("\\\\");
            break;
        case '\t':
            out_.append("\\t");
            break;
        case '\n':
            out_.append("\\n");
            break;
        case '\r':
            out_.append("\\r");
            break;
        default:
            out_.push_back(c);
        }
    }
    return *this;
}

LineWriter& LineWriter::Number(std::int64_t value)
{
    // 24 bytes hold any 64-bit value in decimal (at most 20 digits and a sign), so to_chars has
    // room, and digits need no escaping.
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out_.push_back('\t');
    out_.append(text, r.ptr);
    return *this;
}

LineWriter& LineWriter::Unsigned(std::uint64_t value)
{
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out_.push_back('\t');
    out_.append(text, r.ptr);
    return *this;
}

std::vector<std::string> SplitLine(std::string_view line)
{
    // Starting with one field makes an empty line give one empty field; each tab adds one more, so
    // "a\tb" gives two.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            // An unknown escape keeps only its second character ("\x" gives "x"); a backslash that
            // ends the line is kept as it is.
            fields.back().push_back(e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e);
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view field)
{
    std::uint64_t v = 0;
    const char* last = field.data() + field.size();
    const auto r = std::from_chars(field.data(), last, v);
    // r.ptr != last rejects trailing text such as "12a", and from_chars takes no leading '+' or
    // space; "-1" fails for the unsigned parser.
    if (field.empty() || r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> ParseSigned(std::string_view field)
{
    std::int64_t v = 0;
    const char* last = field.data() + field.size();
    const auto r = std::from_chars(field.data(), last, v);
    if (field.empty() || r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return v;
}

std::optional<int> ParseInt(std::string_view field)
{
    const std::optional<std::int64_t> v = ParseSigned(field);
    // "3000000000" parses as a 64-bit value but is above INT32_MAX, so it gives nullopt.
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace decode_protocol

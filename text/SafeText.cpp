#include "SafeText.h"

#include <cstdint>
#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at text[i] (1 to 4), or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    // Reads bytes as unsigned, so that comparisons with 0x80 and above hold where char is signed.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t b = byte(i);
    if (b < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t min = 0;
    // C0 and C1 are refused as leads because they could only encode overlong two-byte forms.
    if (b >= 0xC2 && b <= 0xDF)
        length = 2, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        length = 3, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        length = 4, min = 0x10000;
    else
        return 0;
    if (i + length > text.size())
        return 0;
    // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    std::uint32_t code = b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // min catches overlong forms: E0 80 80 decodes to 0, which is below 0x800, so it is refused.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// C1 controls, U+0080 to U+009F, are the two bytes C2 80 to C2 9F.
bool IsC1(std::string_view text, std::size_t i, std::size_t length)
{
    return length == 2 && static_cast<std::uint8_t>(text[i]) == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F;
}

std::string Hex(const char* format, unsigned value)
{
    char out[8];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

}  // namespace

std::string PrintableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        const auto b = static_cast<std::uint8_t>(text[i]);
        // Newline is escaped here as well: 0x0A becomes "\x0a", and ESC becomes "\x1b".
        if (length == 0 || (length == 1 && ((b < 0x20 && b != '\t') || b == 0x7F))) {
            out += Hex("\\x%02x", b);
            ++i;
        } else if (IsC1(text, i, length)) {
            // A C1 control is written as its code point: C2 9B becomes "\x9b".
            out += Hex("\\x%02x", static_cast<std::uint8_t>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        const char c = text[i];
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (length == 1) {
            if (c == '"' || c == '\\')
                out += std::string("\\") + c;
            else if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\t";
            else if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F)
                out += Hex("\\u%04x", static_cast<std::uint8_t>(c));
            else
                out += c;
        } else if (IsC1(text, i, length)) {
            out += Hex("\\u%04x", static_cast<std::uint8_t>(text[i + 1]));
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

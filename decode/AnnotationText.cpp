/*
 * Turns one row's annotations into searchable text and back. JoinPieces writes each piece's text
 * into one string, or for UART the byte UartByte reads from it, and records where every piece
 * starts. PieceAt maps a byte of that string back to its piece by binary search, which FindPhrase
 * uses to report the first and last piece of a match. TimeOrder sorts an AnnotationStore's indices
 * by sample position.
 */
#include "AnnotationText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>

std::size_t JoinedText::PieceAt(std::size_t offset) const
{
    // upper_bound finds the first piece that starts after offset, so the piece before it holds the
    // byte: with offsets 0, 2, 5, offset 3 gives piece 1. A byte before the first offset counts as
    // piece 0.
    const auto after = std::upper_bound(offsets.begin(), offsets.end(), offset);
    return after == offsets.begin() ? 0 : static_cast<std::size_t>(after - offsets.begin() - 1);
}

std::optional<unsigned> UartByte(std::string_view text, std::string_view format)
{
    if (format == "ascii") {
        if (text.size() == 1)
            return static_cast<unsigned char>(text[0]);
        // A byte that is not printable: "[0A]".
        if (text.size() < 3 || text.front() != '[' || text.back() != ']')
            return std::nullopt;
        // "[0A]" loses its brackets and is read as hex, giving 10. Any format name other than hex,
        // oct or bin is read as decimal.
        text = text.substr(1, text.size() - 2);
        format = "hex";
    }
    const int base = format == "hex" ? 16 : format == "oct" ? 8 : format == "bin" ? 2 : 10;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Empty text, trailing characters or a value above 0xff read as no byte.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > 0xff)
        return std::nullopt;
    return value;
}

namespace {

bool PauseBetween(const TextPiece& before, const TextPiece& after)
{
    const std::uint64_t length = before.end - before.start;
    // The first test keeps the unsigned subtraction from wrapping when pieces touch or overlap.
    // After a 10-sample piece, the next one must start more than 20 samples after its end to count
    // as a pause.
    return after.start > before.end && after.start - before.end > PAUSE_FACTOR * length;
}

// A UART byte as it reads in a line.
std::string ByteText(unsigned byte)
{
    if (byte == '\t' || (byte >= 0x20 && byte < 0x7f))
        return std::string(1, static_cast<char>(byte));
    char hex[8];
    std::snprintf(hex, sizeof hex, "[%02X]", byte);
    return hex;
}

}  // namespace

JoinedText JoinPieces(const std::vector<TextPiece>& pieces, JoinStyle style, std::string_view format)
{
    JoinedText joined;
    joined.offsets.reserve(pieces.size());
    bool lineEnded = true;  // at the start of a line
    bool afterCr = false;   // the last byte was '\r': a '\n' now ends no second line
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !lineEnded && PauseBetween(pieces[i - 1], pieces[i])) {
            joined.text += '\n';
            lineEnded = true;
        }
        if (style == JoinStyle::Words) {
            if (!lineEnded)
                joined.text += ' ';
            joined.offsets.push_back(joined.text.size());
            joined.text += pieces[i].text;
            lineEnded = false;
            continue;
        }
        // Every piece gets an offset, even one that adds no text (a '\n' swallowed after '\r'), so
        // offsets stays index-aligned with pieces.
        joined.offsets.push_back(joined.text.size());
        const std::optional<unsigned> byte = UartByte(pieces[i].text, format);
        // A '\n' right after '\r' is dropped, so "\r\n" ends a single line, while a lone '\r' or a
        // lone '\n' each end one.
        if (byte == 0x0a && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = byte == 0x0d;
        if (byte == 0x0a || byte == 0x0d) {
            joined.text += '\n';
            lineEnded = true;
            continue;
        }
        // A text that reads as no byte is kept as the decoder wrote it.
        joined.text += byte ? ByteText(*byte) : std::string(pieces[i].text);
        lineEnded = false;
    }
    return joined;
}

namespace {
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::optional<PhraseMatch> FindPhrase(const JoinedText& joined, std::string_view phrase, std::size_t from)
{
    if (phrase.empty() || phrase.size() > joined.text.size())
        return std::nullopt;
    const auto same = [](char a, char b) { return Lower(a) == Lower(b); };
    const auto search = [&](std::size_t begin) -> std::optional<std::size_t> {
        const auto start = joined.text.begin() + static_cast<std::ptrdiff_t>(std::min(begin, joined.text.size()));
        const auto at = std::search(start, joined.text.end(), phrase.begin(), phrase.end(), same);
        if (at == joined.text.end())
            return std::nullopt;
        return static_cast<std::size_t>(at - joined.text.begin());
    };
    std::optional<std::size_t> at = search(from);
    if (!at && from > 0)
        at = search(0);
    if (!at)
        return std::nullopt;
    // lastPiece is taken from the match's last byte, not from the byte after it, which could
    // belong to the following piece.
    return PhraseMatch{*at, phrase.size(), joined.PieceAt(*at), joined.PieceAt(*at + phrase.size() - 1)};
}

std::vector<std::uint32_t> TimeOrder(const AnnotationStore& store)
{
    std::vector<std::uint32_t> order(store.Size());
    std::iota(order.begin(), order.end(), 0u);
    const auto earlier = [&](std::uint32_t a, std::uint32_t b) {
        return store.Start(a) != store.Start(b) ? store.Start(a) < store.Start(b) : store.End(a) < store.End(b);
    };
    // Most decoders give them in order already: a million checked without a sort.
    if (!std::ranges::is_sorted(order, earlier))
        std::ranges::stable_sort(order, earlier);
    return order;
}

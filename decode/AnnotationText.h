#pragma once
// The annotations of one row read as text, for a view that shows and searches them: the texts of
// consecutive annotations joined into lines, each character traced back to the annotation it came
// from; the annotations of a run in time order. No toolkit.
//
// How they are joined:
// - UART data (JoinStyle::Bytes): each annotation is one byte, written by the decoder in its
//   "format" option (ascii, hex, dec, oct, bin). Printable bytes become characters, a tab stays a
//   tab, '\n', '\r\n' and a lone '\r' end a line, any other byte reads "[XX]" (as the decoder's ascii
//   format writes it).
// - Every other row (JoinStyle::Words): the texts separated by spaces.
// - In both, a pause ends the line: a gap from one annotation's end to the next one's start longer
//   than PAUSE_FACTOR times the first annotation's length. UART at 8N1 sent back to back leaves a
//   quarter of an annotation between bytes; a pause of about two characters or more starts a line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AnnotationStore.h"

// One annotation of the row, in time order.
struct TextPiece {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string_view text;
};

enum class JoinStyle { Bytes, Words };

inline constexpr std::uint64_t PAUSE_FACTOR = 2;

struct JoinedText {
    std::string text;                  // UTF-8
    std::vector<std::size_t> offsets;  // where each piece's characters start in text, ascending
    // The piece a byte of text belongs to (a separator belongs to the piece before it).
    std::size_t PieceAt(std::size_t offset) const;
};

// The byte a UART data text stands for in the decoder's format; none when it reads as no byte.
std::optional<unsigned> UartByte(std::string_view text, std::string_view format);

// format: the UART decoder's "format" option, for JoinStyle::Bytes.
JoinedText JoinPieces(const std::vector<TextPiece>& pieces, JoinStyle style, std::string_view format = "hex");

struct PhraseMatch {
    std::size_t offset = 0;  // in JoinedText::text
    std::size_t length = 0;
    std::size_t firstPiece = 0;  // where the phrase starts ...
    std::size_t lastPiece = 0;   // ... and ends
};

// The first place at or after `from` where the phrase occurs, in any case of ASCII letters,
// searching on from the beginning when there is none after; none for an empty phrase.
std::optional<PhraseMatch> FindPhrase(const JoinedText& joined, std::string_view phrase, std::size_t from = 0);

// The store's indices in time order: by start sample, then end sample, else as the run gave them.
std::vector<std::uint32_t> TimeOrder(const AnnotationStore& store);

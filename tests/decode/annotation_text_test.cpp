// The decoder window's text view without a window: UART bytes joined into lines (in each of the
// decoder's formats, line ends, pauses), other rows joined by spaces, a phrase found across
// annotations and traced back to them, and the annotations of a run put in time order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "AnnotationText.h"

namespace {

// UART bytes of 80 samples each, sent back to back (20 samples apart) unless `pauses` holds their
// index: then 400 samples after the one before.
struct Bytes {
    std::vector<std::string> texts;
    std::vector<std::size_t> pauses = {};
    // Views into texts: made for each use, so that a copied case views its own texts.
    std::vector<TextPiece> Pieces() const
    {
        std::vector<TextPiece> pieces;
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                at += std::ranges::find(pauses, i) != pauses.end() ? 400 : 20;
            pieces.push_back({at, at + 80, texts[i]});
            at += 80;
        }
        return pieces;
    }
};

std::vector<std::string> Hex(std::string_view text)
{
    std::vector<std::string> hex;
    for (const char c : text) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X", static_cast<unsigned char>(c));
        hex.push_back(h);
    }
    return hex;
}

}  // namespace

TEST(AnnotationText, UartBytesInEachFormat)
{
    struct Case {
        const char* text;
        const char* format;
        std::optional<unsigned> byte;
    };
    const Case cases[] = {
        {"6C", "hex", 0x6c}, {"0A", "hex", 0x0a}, {"108", "dec", 108}, {"154", "oct", 0154},
        {"01101100", "bin", 0x6c}, {"l", "ascii", 'l'}, {"[0D]", "ascii", 0x0d}, {" ", "ascii", ' '},
        {"", "hex", std::nullopt}, {"1FF", "hex", std::nullopt}, {"6G", "hex", std::nullopt},
        {"[0D", "ascii", std::nullopt}, {"ab", "ascii", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.format);
        EXPECT_EQ(UartByte(c.text, c.format), c.byte);
    }
}

TEST(AnnotationText, JoinsIntoLines)
{
    struct Case {
        const char* name;
        Bytes bytes;
        JoinStyle style;
        const char* format;
        std::string joined;
    };
    const std::vector<Case> cases = {
        {"uart hex, CRLF and LF end one line each", Bytes{Hex("ab\r\ncd\nef\rg")}, JoinStyle::Bytes, "hex",
         "ab\ncd\nef\ng"},
        {"uart ascii, unprintable bytes as the decoder writes them", Bytes{{"h", "[01]", "i", "[09]", "[FF]"}},
         JoinStyle::Bytes, "ascii", "h[01]i\t[FF]"},
        {"a pause starts a line, once", Bytes{Hex("ab\ncd"), {1, 3, 4}}, JoinStyle::Bytes, "hex", "a\nb\nc\nd"},
        {"a text that is no byte is kept", Bytes{{"41", "Frame error", "42"}}, JoinStyle::Bytes, "hex",
         "AFrame errorB"},
        {"other rows by spaces", Bytes{{"Start", "Address write: 50", "ACK"}}, JoinStyle::Words, "hex",
         "Start Address write: 50 ACK"},
        {"other rows, a pause", Bytes{{"Start", "ACK", "Stop"}, {2}}, JoinStyle::Words, "hex", "Start ACK\nStop"},
        {"nothing", Bytes{{}}, JoinStyle::Bytes, "hex", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JoinedText joined = JoinPieces(c.bytes.Pieces(), c.style, c.format);
        EXPECT_EQ(joined.text, c.joined);
        EXPECT_EQ(joined.offsets.size(), c.bytes.texts.size());
        EXPECT_TRUE(std::ranges::is_sorted(joined.offsets));
    }
}

TEST(AnnotationText, FindsAPhraseAcrossAnnotations)
{
    const Bytes bytes{Hex("the quick brown fox\r\njumps over the lazy dog\r\n"), {26}};
    const JoinedText joined = JoinPieces(bytes.Pieces(), JoinStyle::Bytes, "hex");
    ASSERT_EQ(joined.text, "the quick brown fox\njumps\n over the lazy dog\n");
    struct Case {
        const char* phrase;
        std::size_t from;
        std::optional<std::size_t> offset;
        std::size_t firstPiece, lastPiece;
    };
    const Case cases[] = {
        {"fox", 0, 16, 16, 18},
        {"FOX", 0, 16, 16, 18},          // in any case
        {"the", 0, 0, 0, 2},
        {"the", 1, 32, 32, 34},          // the next one, after the CRLF and the pause
        {"the", 33, 0, 0, 2},            // on from the beginning
        {"fox\njumps", 0, 16, 16, 25},   // across a line end: two bytes, one character
        {"dog\n", 0, 41, 41, 44},
        {"cat", 0, std::nullopt, 0, 0},
        {"", 0, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phrase) + " from " + std::to_string(c.from));
        const std::optional<PhraseMatch> match = FindPhrase(joined, c.phrase, c.from);
        ASSERT_EQ(match.has_value(), c.offset.has_value());
        if (!match)
            continue;
        EXPECT_EQ(match->offset, *c.offset);
        EXPECT_EQ(match->length, std::string_view(c.phrase).size());
        EXPECT_EQ(match->firstPiece, c.firstPiece);
        EXPECT_EQ(match->lastPiece, c.lastPiece);
    }
}

TEST(AnnotationText, TimeOrderByStartThenEndStable)
{
    // As the UART decoder gives them: a byte after its bits, the bits of one byte in any order.
    AnnotationStore store;
    const std::pair<std::uint64_t, std::uint64_t> spans[] = {{30, 40}, {10, 20}, {20, 30}, {10, 40}, {10, 20}, {0, 5}};
    for (std::size_t i = 0; i < std::size(spans); ++i)
        store.Add({spans[i].first, spans[i].second, "uart-1", "uart", 0, 0, {std::to_string(i)}});
    EXPECT_EQ(TimeOrder(store), (std::vector<std::uint32_t>{5, 1, 4, 3, 2, 0}));
    EXPECT_TRUE(TimeOrder(AnnotationStore{}).empty());
}

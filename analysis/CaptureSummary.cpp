/*
 * Builds eight bit planes and an OR/AND pyramid from sample bytes, read in place from a span or
 * gathered from one byte of each recording unit. Build fills the planes and the first level across
 * the cores, adds the tail, then halves level by level. Levels answers a range from masked plane
 * words at its ends plus the fewest aligned blocks between.
 */
#include "CaptureSummary.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "SharedWork.h"

namespace {

// Transposes an 8 x 8 bit matrix held in a word, byte r being row r: afterwards byte c holds
// bit c of every former byte, so eight samples become one byte per channel.
std::uint64_t Transpose8x8(std::uint64_t x)
{
    // Three swap stages exchange blocks across the diagonal: single bits 7 apart, 2x2 blocks 14
    // apart, then 4x4 blocks 28 apart.
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x ^= t ^ (t << 28);
    return x;
}

}  // namespace

CaptureSummary::CaptureSummary(std::span<const std::uint8_t> samples) : count_(static_cast<int>(samples.size()))
{
    Build([&](std::size_t first, std::size_t, std::uint8_t*) { return samples.data() + first; });
}

CaptureSummary::CaptureSummary(const LogicData& recording, std::size_t group, std::size_t length)
    : count_(static_cast<int>(length))
{
    const std::size_t total = recording.SampleCount();
    const std::size_t unit = recording.unitSize;
    const std::uint8_t* bytes = recording.units.data() + group;
    // An index past the recording reads its last sample: with 100 samples and length 128, samples
    // 100 to 127 repeat sample 99, and an empty recording gives zeros.
    Build([&](std::size_t first, std::size_t n, std::uint8_t* scratch) -> const std::uint8_t* {
        for (std::size_t k = 0; k < n; ++k)
            scratch[k] = total == 0 ? 0 : bytes[std::min(first + k, total - 1) * unit];
        return scratch;
    });
}

template <typename Block>
void CaptureSummary::Build(Block&& block)
{
    constexpr std::uint64_t ALL = ~std::uint64_t{0};
    // Words of 64 samples a thread takes at the least: a quarter of a million samples.
    constexpr std::size_t FEWEST_WORDS = 4096;
    const auto size = static_cast<std::size_t>(count_);
    const std::size_t wholeWords = size / 64;
    // For 130 samples, 2 whole words go to the shared pass and the pyramid, and a third word takes
    // the 2 tail samples.
    const std::size_t words = (size + 63) / 64;
    std::uint8_t scratch[64];
    for (auto& plane : planes_)
        plane.assign(words, 0);

    // The planes, eight samples at a time, and the first level of the pyramid, one word at a time:
    // each word on its own, so the words are shared between the cores.
    std::vector<std::uint8_t> any(wholeWords), all(wholeWords);
    ShareWork(wholeWords, FEWEST_WORDS, [&](std::size_t firstWord, std::size_t endWord) {
        // Each thread gathers into its own scratch, as the gathering block writes to it.
        std::uint8_t ownScratch[64];
        for (std::size_t w = firstWord; w < endWord; ++w) {
            std::array<std::uint64_t, CHANNEL_COUNT> bits{};
            const std::uint8_t* samples = block(w * 64, 64, ownScratch);
            for (unsigned j = 0; j < 8; ++j) {
                std::uint64_t eight;
                // Loaded little-endian, byte r of the word is sample 8j+r, as Transpose8x8
                // expects; on a big-endian host the swap restores that order.
                std::memcpy(&eight, samples + j * 8, 8);
                if constexpr (std::endian::native == std::endian::big)
                    eight = __builtin_bswap64(eight);
                const std::uint64_t channels = Transpose8x8(eight);
                for (int c = 0; c < CHANNEL_COUNT; ++c)
                    bits[c] |= ((channels >> (8 * c)) & 0xFF) << (8 * j);
            }
            unsigned anyByte = 0, allByte = 0;
            for (int c = 0; c < CHANNEL_COUNT; ++c) {
                planes_[c][w] = bits[c];
                anyByte |= unsigned{bits[c] != 0} << c;
                allByte |= unsigned{bits[c] == ALL} << c;
            }
            any[w] = static_cast<std::uint8_t>(anyByte);
            all[w] = static_cast<std::uint8_t>(allByte);
        }
    });
    // With a size that is a multiple of 64, the block is asked for 0 samples and the loop below
    // does nothing.
    const std::uint8_t* tail = block(wholeWords * 64, size - wholeWords * 64, scratch);
    for (std::size_t i = wholeWords * 64; i < size; ++i)
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            planes_[c][i / 64] |= std::uint64_t{(tail[i - wholeWords * 64] >> c) & 1u} << (i % 64);

    // Each further level from the one below.
    while (!any.empty()) {
        // An odd last block has no partner and is dropped: 5 words give levels of 5, 2 and 1
        // entries, then the empty vector ends the loop.
        const std::size_t count = any.size() / 2;
        std::vector<std::uint8_t> upperAny(count), upperAll(count);
        for (std::size_t i = 0; i < count; ++i) {
            upperAny[i] = any[2 * i] | any[2 * i + 1];
            upperAll[i] = all[2 * i] & all[2 * i + 1];
        }
        anyHigh_.push_back(std::move(any));
        allHigh_.push_back(std::move(all));
        any = std::move(upperAny);
        all = std::move(upperAll);
    }
}

std::uint8_t CaptureSummary::Sample(int sample) const
{
    // The sample must lie within 0 to SampleCount()-1; bit c of the result is read from plane c.
    const std::size_t word = static_cast<unsigned>(sample) / 64;
    const unsigned bit = sample % 64;
    unsigned byte = 0;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        byte |= static_cast<unsigned>((planes_[c][word] >> bit) & 1u) << c;
    return static_cast<std::uint8_t>(byte);
}

RangeLevels CaptureSummary::WordLevels(std::size_t word, std::uint64_t mask) const
{
    unsigned any = 0, all = 0;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        const std::uint64_t bits = planes_[c][word] & mask;
        any |= unsigned{bits != 0} << c;
        all |= unsigned{bits == mask} << c;
    }
    return {static_cast<std::uint8_t>(any), static_cast<std::uint8_t>(all)};
}

RangeLevels CaptureSummary::Levels(int first, int end) const
{
    first = std::max(first, 0);
    end = std::min(end, count_);
    if (first >= end)
        return {};
    constexpr std::uint64_t ALL = ~std::uint64_t{0};
    const std::size_t firstWord = static_cast<unsigned>(first) / 64;
    const std::size_t endWord = static_cast<unsigned>(end) / 64;
    const unsigned firstBit = first % 64;
    const unsigned endBit = end % 64;
    // Within one word the mask covers bits first%64 up to end%64; first 3 and end 10 give bits 3
    // to 9, and endBit is at least 1, so the shift stays below 64.
    if (firstWord == endWord)
        return WordLevels(firstWord, (ALL << firstBit) & (ALL >> (64 - endBit)));

    // allHigh starts at 0xFF, the identity of the AND.
    RangeLevels levels{0, 0xFF};
    const auto add = [&levels](RangeLevels part) {
        levels.anyHigh |= part.anyHigh;
        levels.allHigh &= part.allHigh;
    };
    // The partial words at both ends from the planes, the whole words between from the pyramid.
    std::size_t at = firstWord;
    if (firstBit != 0)
        add(WordLevels(at++, ALL << firstBit));
    // An end on a word boundary leaves endWord wholly outside the range, so no word is added for
    // it.
    if (endBit != 0)
        add(WordLevels(endWord, ALL >> (64 - endBit)));
    // Largest aligned blocks that fit, from left to right: at most two per level.
    const int top = static_cast<int>(anyHigh_.size()) - 1;
    while (at < endWord) {
        // Word 0 is aligned at every level. Otherwise the trailing zero bits of `at` give the
        // largest aligned level, shrunk until the block fits. From word 1 to endWord 6 this takes
        // word 1, words 2-3, then 4-5, since 4-7 is too long.
        int level = at == 0 ? top : std::min(std::countr_zero(at), top);
        while (at + (std::size_t{1} << level) > endWord)
            --level;
        add({anyHigh_[level][at >> level], allHigh_[level][at >> level]});
        at += std::size_t{1} << level;
    }
    return levels;
}

std::size_t CaptureSummary::Bytes() const
{
    std::size_t bytes = sizeof(*this);
    for (const auto& plane : planes_)
        bytes += plane.capacity() * sizeof(std::uint64_t);
    for (std::size_t k = 0; k < anyHigh_.size(); ++k)
        bytes += anyHigh_[k].capacity() + allHigh_[k].capacity() + 2 * sizeof(std::vector<std::uint8_t>);
    return bytes;
}

void ColumnLevels(const CaptureSummary& summary, const ColumnMap& map, std::vector<RangeLevels>& out)
{
    // A negative column count gives an empty output.
    out.resize(static_cast<std::size_t>(std::max(map.columns, 0)));
    for (int c = 0; c < map.columns; ++c)
        out[c] = summary.Levels(map.FirstSample(c), map.EndSample(c));
}

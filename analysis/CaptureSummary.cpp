#include "CaptureSummary.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Transposes an 8 x 8 bit matrix held in a word, byte r being row r: afterwards byte c holds
// bit c of every former byte, so eight samples become one byte per channel.
std::uint64_t Transpose8x8(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x ^= t ^ (t << 28);
    return x;
}

}  // namespace

CaptureSummary::CaptureSummary(std::span<const std::uint8_t> samples)
    : count_(static_cast<int>(samples.size())), samples_(samples.begin(), samples.end())
{
    // The block pyramid: level 1 from the samples, each further level from the one below.
    const std::uint8_t* lowerAny = samples_.data();
    const std::uint8_t* lowerAll = samples_.data();
    std::size_t lowerCount = samples_.size();
    while (lowerCount > 1) {
        const std::size_t count = (lowerCount + 1) / 2;
        std::vector<std::uint8_t> any(count);
        std::vector<std::uint8_t> all(count);
        for (std::size_t i = 0; i + 1 < lowerCount; i += 2) {
            any[i / 2] = lowerAny[i] | lowerAny[i + 1];
            all[i / 2] = lowerAll[i] & lowerAll[i + 1];
        }
        if (lowerCount % 2) {
            any.back() = lowerAny[lowerCount - 1];
            all.back() = lowerAll[lowerCount - 1];
        }
        anyHigh_.push_back(std::move(any));
        allHigh_.push_back(std::move(all));
        lowerAny = anyHigh_.back().data();
        lowerAll = allHigh_.back().data();
        lowerCount = count;
    }

    // The bit planes, eight samples at a time.
    const std::size_t words = (samples_.size() + 63) / 64;
    for (auto& plane : planes_)
        plane.assign(words, 0);
    const std::size_t whole = samples_.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, samples_.data() + i, 8);
        if constexpr (std::endian::native == std::endian::big)
            eight = __builtin_bswap64(eight);
        const std::uint64_t channels = Transpose8x8(eight);
        const unsigned shift = i % 64;
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            planes_[c][i / 64] |= ((channels >> (8 * c)) & 0xFF) << shift;
    }
    for (std::size_t i = whole; i < samples_.size(); ++i)
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            planes_[c][i / 64] |= std::uint64_t{(samples_[i] >> c) & 1u} << (i % 64);
}

RangeLevels CaptureSummary::Levels(int first, int end) const
{
    first = std::max(first, 0);
    end = std::min(end, count_);
    if (first >= end)
        return {};
    RangeLevels levels{0, 0xFF};
    // Largest aligned blocks that fit, from left to right: at most two per level.
    int at = first;
    while (at < end) {
        int level = at == 0 ? 31 : std::countr_zero(static_cast<unsigned>(at));
        while (level > 0 && (level > static_cast<int>(anyHigh_.size()) || at + (1 << level) > end))
            --level;
        if (level == 0) {
            levels.anyHigh |= samples_[at];
            levels.allHigh &= samples_[at];
        } else {
            levels.anyHigh |= anyHigh_[level - 1][at >> level];
            levels.allHigh &= allHigh_[level - 1][at >> level];
        }
        at += 1 << level;
    }
    return levels;
}

void ColumnLevels(const CaptureSummary& summary, const ColumnMap& map, std::vector<RangeLevels>& out)
{
    out.resize(static_cast<std::size_t>(std::max(map.columns, 0)));
    for (int c = 0; c < map.columns; ++c)
        out[c] = summary.Levels(map.FirstSample(c), map.EndSample(c));
}

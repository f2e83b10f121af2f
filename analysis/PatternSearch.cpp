/*
 * Finds samples where a pattern of per-channel conditions holds, 64 samples at a time over the
 * channels' bit planes. For each constrained channel, Matcher ANDs in either a plane word or its
 * complement; Rising and Falling also use each sample's predecessor bit. NextMatch and
 * PreviousMatch mask the first word to the side of `from` they search, then step word by word,
 * taking the lowest or highest set bit. FirstMatchIn searches a whole recording through one
 * summary per unit byte, and PatternHoldsAt checks a single sample from its raw bytes.
 */
#include "PatternSearch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

constexpr int WORD_BITS = 64;

bool IsEdge(PinCondition c) { return c == PinCondition::Rising || c == PinCondition::Falling; }

// Bit i set where sample (64 * word + i) matches.
class Matcher {
public:
    // Only conditions other than Any take a slot in pins_. A condition on a channel at or past
    // groups.channelCount sets nowhere_, which makes every word zero.
    Matcher(const ChannelGroups& groups, const SamplePattern& pattern) : count_(groups.SampleCount())
    {
        for (int c = 0; c < MAX_LOGIC_CHANNELS; ++c) {
            if (pattern.pins[c] == PinCondition::Any)
                continue;
            if (c >= groups.channelCount)
                nowhere_ = true;
            else
                pins_[used_++] = {groups.Plane(c).data(), pattern.pins[c]};
        }
    }

    // Rounds up: 130 samples take 3 words.
    int Words() const { return (count_ + WORD_BITS - 1) / WORD_BITS; }

    std::uint64_t Word(int w) const
    {
        if (nowhere_)
            return 0;
        std::uint64_t match = ~std::uint64_t{0};
        for (int i = 0; i < used_; ++i) {
            const std::uint64_t levels = pins_[i].plane[w];
            switch (pins_[i].condition) {
            case PinCondition::Any:
                break;
            case PinCondition::Low:
                match &= ~levels;
                break;
            case PinCondition::High:
                match &= levels;
                break;
            case PinCondition::Rising:
                // Before shifts the plane one bit left, so bit i holds the level of sample i-1; a
                // rising sample is high now and was low before.
                match &= levels & ~Before(pins_[i].plane, w);
                break;
            case PinCondition::Falling:
                match &= ~levels & Before(pins_[i].plane, w);
                break;
            }
        }
        // Nothing past the last sample.
        const int valid = count_ - w * WORD_BITS;
        // Only the last word can be partial: with 130 samples, word 2 keeps bits 0 and 1.
        if (valid < WORD_BITS)
            match &= (std::uint64_t{1} << valid) - 1;
        return match;
    }

private:
    // The level of each sample's predecessor; sample 0 has none and counts as its own, so that it
    // is never an edge.
    static std::uint64_t Before(const std::uint64_t* plane, int w)
    {
        // For w > 0, the top bit of the previous word supplies sample 64w-1. For word 0, sample
        // 0's own level is used, so no edge condition matches it.
        const std::uint64_t carry = w > 0 ? plane[w - 1] >> (WORD_BITS - 1) : plane[0] & 1u;
        return (plane[w] << 1) | carry;
    }

    struct Pin {
        const std::uint64_t* plane = nullptr;
        PinCondition condition = PinCondition::Any;
    };
    int count_ = 0;
    std::array<Pin, MAX_LOGIC_CHANNELS> pins_{};
    int used_ = 0;
    // A condition on a channel that is not there, which no sample meets.
    bool nowhere_ = false;
};

}  // namespace

void SamplePattern::Set(int channel, PinCondition condition)
{
    // Setting an edge condition first clears every other edge condition, so EdgeChannel finds the
    // one just set.
    if (IsEdge(condition))
        for (PinCondition& other : pins)
            if (IsEdge(other))
                other = PinCondition::Any;
    pins[channel] = condition;
}

int SamplePattern::EdgeChannel() const
{
    for (int c = 0; c < MAX_LOGIC_CHANNELS; ++c)
        if (IsEdge(pins[c]))
            return c;
    return -1;
}

std::optional<int> NextMatch(const CaptureSummary& summary, const SamplePattern& pattern, int from)
{
    const CaptureSummary* const one[] = {&summary};
    // The single summary is wrapped as one group of CHANNEL_COUNT channels.
    return NextMatch(ChannelGroups{one, CHANNEL_COUNT}, pattern, from);
}

std::optional<int> PreviousMatch(const CaptureSummary& summary, const SamplePattern& pattern, int from)
{
    const CaptureSummary* const one[] = {&summary};
    return PreviousMatch(ChannelGroups{one, CHANNEL_COUNT}, pattern, from);
}

std::optional<int> NextMatch(const ChannelGroups& groups, const SamplePattern& pattern, int from)
{
    // The search begins after `from`, so a `from` of -1 includes sample 0.
    const int start = std::max(from + 1, 0);
    if (start >= groups.SampleCount())
        return std::nullopt;
    const Matcher matcher(groups, pattern);
    int w = start / WORD_BITS;
    // Bits below start in its word are cleared: start 70 is word 1 with bits 6 and up kept.
    std::uint64_t bits = matcher.Word(w) & (~std::uint64_t{0} << (start % WORD_BITS));
    for (;;) {
        // The lowest set bit is the earliest matching sample.
        if (bits)
            return w * WORD_BITS + std::countr_zero(bits);
        if (++w >= matcher.Words())
            return std::nullopt;
        bits = matcher.Word(w);
    }
}

std::optional<int> PreviousMatch(const ChannelGroups& groups, const SamplePattern& pattern, int from)
{
    // The search ends before `from`; a `from` past the end starts at the last sample.
    const int last = std::min(from, groups.SampleCount()) - 1;
    if (last < 0)
        return std::nullopt;
    const Matcher matcher(groups, pattern);
    int w = last / WORD_BITS;
    // Keeps bits 0 through last % 64: with last 70, word 1 keeps bits 0..6.
    std::uint64_t bits = matcher.Word(w) & (~std::uint64_t{0} >> (WORD_BITS - 1 - last % WORD_BITS));
    for (;;) {
        if (bits)
            return w * WORD_BITS + (WORD_BITS - 1 - std::countl_zero(bits));
        if (--w < 0)
            return std::nullopt;
        bits = matcher.Word(w);
    }
}

std::optional<int> FirstMatchIn(const LogicData& recording, const SamplePattern& pattern)
{
    // The length is capped at INT32_MAX because sample positions are int.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(recording.SampleCount(), INT32_MAX));
    if (length == 0)
        return std::nullopt;
    std::vector<CaptureSummary> summaries;
    // One summary per byte of the sample unit, in order, so each group covers eight channels.
    for (std::size_t g = 0; g < recording.unitSize; ++g)
        summaries.emplace_back(recording, g, length);
    std::vector<const CaptureSummary*> groups;
    // Pointers are taken only after every summary is built, because emplace_back may move earlier
    // elements.
    for (const CaptureSummary& s : summaries)
        groups.push_back(&s);
    return NextMatch(ChannelGroups{groups, recording.ChannelCount()}, pattern, -1);
}

bool PatternHoldsAt(const SamplePattern& pattern, const std::uint8_t* unit, const std::uint8_t* before, int channelCount)
{
    // Channel c is bit c % 8 of byte c / 8 in a unit: channel 10 is bit 2 of byte 1.
    auto level = [](const std::uint8_t* u, int c) { return ((u[c / 8] >> (c % 8)) & 1) != 0; };
    for (int c = 0; c < MAX_LOGIC_CHANNELS; ++c) {
        const PinCondition condition = pattern.pins[static_cast<std::size_t>(c)];
        if (condition == PinCondition::Any)
            continue;
        // A condition on a channel the recording lacks fails, as nowhere_ does in Matcher.
        if (c >= channelCount)
            return false;
        const bool now = level(unit, c);
        // With no `before` no edge is seen, so Rising and Falling fail at a first sample, like
        // sample 0 in Before.
        const bool edge = before != nullptr && level(before, c) != now;
        switch (condition) {
        case PinCondition::Any: break;
        case PinCondition::Low: if (now) return false; break;
        case PinCondition::High: if (!now) return false; break;
        case PinCondition::Rising: if (!edge || !now) return false; break;
        case PinCondition::Falling: if (!edge || now) return false; break;
        }
    }
    return true;
}

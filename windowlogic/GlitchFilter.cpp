#include "GlitchFilter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

// The pass works in place, yet each step depends on its predecessor in a simple way:
// - a sample that is replaced takes its left neighbour's value, which equals its right
//   neighbour's, so the next sample then sees a left neighbour equal to itself and stays;
// - a sample that stays keeps its original value as the next one's left neighbour.
// So sample i is replaced exactly when it is a glitch in the original capture (it differs from
// sample i-1 while samples i-1 and i+1 agree) and sample i-1 was not replaced. The glitch test
// on the original bytes needs no order and runs a block at a time; only the rare glitches
// walk one by one.
namespace {
void RemoveByteGlitches(std::uint8_t* s, std::int64_t sampleCount)
{
    constexpr int BLOCK = 64;
    bool previousReplaced = false;
    for (std::int64_t first = 1; first <= sampleCount - 2; first += BLOCK) {
        const int count = first + BLOCK - 1 <= sampleCount - 2 ? BLOCK : static_cast<int>(sampleCount - 1 - first);
        // The block's glitches. The only byte read here that may have been replaced already is
        // the one left of the block; then its successor stays whatever the test says.
        std::uint8_t glitch[BLOCK];
        for (int k = 0; k < count; ++k) {
            const std::int64_t i = first + k;
            glitch[k] = static_cast<std::uint8_t>((s[i] != s[i - 1]) & (s[i - 1] == s[i + 1]));
        }
        std::uint64_t any = 0;
        for (int k = 0; k < count; k += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, glitch + k, count - k >= 8 ? 8 : count - k);
            any |= word;
        }
        if (any == 0) {
            previousReplaced = false;
            continue;
        }
        for (int k = 0; k < count; ++k) {
            const bool replace = glitch[k] && !previousReplaced;
            if (replace)
                s[first + k] = s[first + k - 1];
            previousReplaced = replace;
        }
    }
}

// Units of several bytes: the same rule, a unit at a time.
void RemoveUnitGlitches(std::uint8_t* s, std::uint64_t sampleCount, std::size_t unit)
{
    const auto same = [&](std::uint64_t a, std::uint64_t b) { return std::memcmp(s + a * unit, s + b * unit, unit) == 0; };
    bool previousReplaced = false;
    for (std::uint64_t i = 1; i + 1 < sampleCount; ++i) {
        const bool replace = !previousReplaced && !same(i, i - 1) && same(i - 1, i + 1);
        if (replace)
            std::memcpy(s + i * unit, s + (i - 1) * unit, unit);
        previousReplaced = replace;
    }
}
}  // namespace

void RemoveOneSampleGlitches(SampleArray& samples, int sampleCount) { RemoveByteGlitches(samples.data(), sampleCount); }

void RemoveOneSampleGlitches(LogicData& data)
{
    if (data.unitSize == 1)
        RemoveByteGlitches(data.units.data(), static_cast<std::int64_t>(data.units.size()));
    else
        RemoveUnitGlitches(data.units.data(), data.SampleCount(), data.unitSize);
}

void GlitchFilter::RemoveGlitches()
{
    // The recording may be shared with other windows: the filtered one replaces it.
    auto filtered = std::make_shared<LogicData>(state_.Recording());
    RemoveOneSampleGlitches(*filtered);
    state_.ReplaceRecording(std::move(filtered));
}

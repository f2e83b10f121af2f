#include "GlitchFilter.h"

#include <cstdint>
#include <cstring>

// The pass works in place, yet each step depends on its predecessor in a simple way:
// - a sample that is replaced takes its left neighbour's value, which equals its right
//   neighbour's, so the next sample then sees a left neighbour equal to itself and stays;
// - a sample that stays keeps its original value as the next one's left neighbour.
// So sample i is replaced exactly when it is a glitch in the original capture (it differs from
// sample i-1 while samples i-1 and i+1 agree) and sample i-1 was not replaced. The glitch test
// on the original bytes needs no order and runs a block at a time; only the rare glitches
// walk one by one.
void RemoveOneSampleGlitches(SampleArray& samples, int sampleCount)
{
    constexpr int BLOCK = 64;
    std::uint8_t* s = samples.data();
    bool previousReplaced = false;
    for (int first = 1; first <= sampleCount - 2; first += BLOCK) {
        const int count = first + BLOCK - 1 <= sampleCount - 2 ? BLOCK : sampleCount - 1 - first;
        // The block's glitches. The only byte read here that may have been replaced already is
        // the one left of the block; then its successor stays whatever the test says.
        std::uint8_t glitch[BLOCK];
        for (int k = 0; k < count; ++k) {
            const int i = first + k;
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

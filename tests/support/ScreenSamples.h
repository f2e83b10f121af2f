#pragma once
// Samples put on screen as a read-back puts them, for tests that draw, measure or filter given
// samples: they land in the read-back's buffer and become the recording on screen.
#include <algorithm>
#include <cstdint>

#include "ScreenCapture.h"

inline void PutSamples(ScreenCapture& screen, const SampleArray& samples, SamplingSetting sampling = {})
{
    std::copy(samples.begin(), samples.end(), screen.BeginReadBack());
    screen.KeepReadBack({.sampling = sampling, .readBackAt = {}, .failedChunks = {}});
}

// The samples on screen with the one at `index` changed.
inline void PutSample(ScreenCapture& screen, int index, std::uint8_t value)
{
    SampleArray samples = screen.Picture();
    samples[static_cast<std::size_t>(index)] = value;
    PutSamples(screen, samples, screen.Recording().sampling.value_or(SamplingSetting{}));
}

// The same samples read back again: a new capture on screen, as far as every window can tell.
inline void TakeAgain(ScreenCapture& screen)
{
    PutSamples(screen, screen.Picture(), screen.Recording().sampling.value_or(SamplingSetting{}));
}

// The emulated analyzer's capture at 0.66 us (time base 1/3), as a read-back leaves it.
inline constexpr SamplingSetting EMULATED_SETTING{INITIAL_PERIOD_US, TimeBase{1, 3}};

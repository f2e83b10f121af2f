#include "GlitchFilter.h"

void SData(SampleArray& samples)
{
    // In place: a replaced sample is the left neighbour of the next comparison.
    for (int i = 1; i <= SAMPLE_COUNT - 2; ++i) {
        if (samples[i] != samples[i - 1] && samples[i - 1] == samples[i + 1])
            samples[i] = samples[i - 1];
    }
}

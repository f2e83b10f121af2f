#pragma once
// The capture on screen, which the read-back fills, the filter rewrites, the redraw and the
// files read. It is replaced as a whole (read-back, opened file); its samples stay at the same
// place, so SampleBuffer always names them.
//
// An opened file may be longer or wider than the window's view: then the whole of it is kept as
// the recording, and the capture on screen is one segment of it (SAMPLE_COUNT samples from
// SegmentStart, channels 1-8).
#include <cstdint>
#include <memory>

#include "Capture.h"
#include "LogicData.h"

// The most samples a recording in the windows may hold: the windows count samples in int.
inline constexpr std::uint64_t MAX_RECORDING_SAMPLES = 2147483647;

struct ScreenCapture {
    ScreenCapture() = default;
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    Capture Current;
    // False for the all-zero capture of the start, until one is read back or opened.
    bool Taken = false;
    // Image of the analyzer's capture memory: sample i is byte i, bit n is channel D(n+1).
    SampleArray& SampleBuffer = Current.samples;

    // The whole recording of an opened file; null when the capture on screen is the whole
    // recording itself (a read-back, or the start).
    std::shared_ptr<const LogicData> Recording;
    // Where the capture on screen starts within the recording.
    std::uint64_t SegmentStart = 0;

    // True when the recording holds more than the window's view: more samples or channels.
    bool Segmented() const
    {
        return Recording && (Recording->SampleCount() > static_cast<std::uint64_t>(SAMPLE_COUNT) ||
                             Recording->ChannelCount() > CHANNEL_COUNT);
    }
    // The recording's samples: the capture's own when it is the recording itself.
    std::uint64_t RecordingLength() const
    {
        return Recording ? Recording->SampleCount() : static_cast<std::uint64_t>(Current.sampleCount);
    }
    // False for a file without a sample rate: times are then sample numbers.
    bool RateKnown() const { return !Recording || Recording->sampling.has_value(); }
};

// Makes `recording` the one on screen and shows its segment from `start` (kept within it), as
// WindowCapture makes it.
void ShowRecording(ScreenCapture& screen, std::shared_ptr<const LogicData> recording, std::uint64_t start = 0);
// Shows the segment of the recording on screen that starts at `start` (kept within it).
void ShowSegment(ScreenCapture& screen, std::uint64_t start);
// The capture on screen is the whole recording from now on (a read-back).
void ForgetRecording(ScreenCapture& screen);

// The start of the segment that shows the `count` samples from `first` of a recording of `total`
// samples: `current` when they lie within it already, otherwise one that holds them in its middle.
// Segments start at any sample and end within the recording when it is long enough.
std::uint64_t SegmentFor(std::uint64_t current, std::uint64_t first, int count, std::uint64_t total);

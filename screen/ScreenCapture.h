#pragma once
// What is on screen: one recording (a read-back, or an opened file at any length and width) and
// the segment of it that the main window's picture holds (SAMPLE_COUNT samples from
// SegmentStart(), channels 1-8). The recording is shared and never changed in place; it is
// replaced whole. Every operation that changes what is on screen announces it once, through
// Announce(), which the screen model turns into its signals: nobody has to remember to.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "LogicData.h"

// The most samples a recording in the windows may hold: the windows count samples in int.
inline constexpr std::uint64_t MAX_RECORDING_SAMPLES = 2147483647;

enum class ScreenChange {
    Recording,  // another recording, or the same one changed (filtered): decoder runs on it are void
    Segment,    // another segment of the same recording
};

// What a read-back records besides its samples.
struct ReadBackRecord {
    SamplingSetting sampling;
    ChannelNames channelNames = DefaultChannelNames();
    std::chrono::system_clock::time_point readBackAt;
    std::vector<ChunkFailure> failedChunks;
};

class ScreenCapture {
public:
    ScreenCapture();
    virtual ~ScreenCapture() = default;
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    // The recording on screen; at start an all-zero read-back's worth that was never taken.
    const LogicData& Recording() const { return *recording_; }
    const std::shared_ptr<const LogicData>& SharedRecording() const { return recording_; }
    // False for the all-zero capture of the start, until one is read back or opened.
    bool Taken() const { return taken_; }
    // The segment's picture: channels 1-8 of its samples, a short tail repeating its last sample up
    // to SAMPLE_COUNT (for display only). During a read-back, what has arrived so far.
    const SampleArray& Picture() const { return SampleBuffer; }
    std::uint64_t SegmentStart() const { return segmentStart_; }
    // The recording's own samples in the segment, 1 .. SAMPLE_COUNT.
    int SegmentLength() const { return segmentLength_; }
    std::uint64_t RecordingLength() const { return recording_->SampleCount(); }
    // True when the recording holds more than the segment: more samples or channels.
    bool Segmented() const
    {
        return RecordingLength() > static_cast<std::uint64_t>(SAMPLE_COUNT) ||
               recording_->ChannelCount() > CHANNEL_COUNT;
    }
    // False for a file without a sample rate.
    bool RateKnown() const { return recording_->sampling.has_value(); }

    // The read-back's target, the image of the analyzer's capture memory: sample i is byte i,
    // bit n is channel D(n+1). The recording on screen is from now on what the read-back brings.
    std::uint8_t* BeginReadBack();
    // The read-back ended: its samples, with what it records, become the recording on screen.
    void KeepReadBack(ReadBackRecord record);
    // Makes `recording` the one on screen and shows its segment from `start` (kept within it).
    void ShowRecording(std::shared_ptr<const LogicData> recording, std::uint64_t start = 0);
    // The same recording changed (filtered): it replaces the one on screen, at the same segment.
    void ReplaceRecording(std::shared_ptr<const LogicData> recording);
    // Shows the segment of the recording that starts at `start` (kept within it).
    void ShowSegment(std::uint64_t start);

protected:
    // Told once after each change.
    virtual void Announce(ScreenChange) {}

private:
    void FillPicture();

    // The segment's picture, which the read-back fills (first: the recording is made from it).
    SampleArray SampleBuffer{};
    std::shared_ptr<const LogicData> recording_;
    bool taken_ = false;
    std::uint64_t segmentStart_ = 0;
    int segmentLength_ = SAMPLE_COUNT;
};

// The start of the segment that shows the `count` samples from `first` of a recording of `total`
// samples: `current` when they lie within it already, otherwise one that holds them in its middle.
// Segments start at any sample and end within the recording when it is long enough.
std::uint64_t SegmentFor(std::uint64_t current, std::uint64_t first, int count, std::uint64_t total);

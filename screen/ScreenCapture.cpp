#include "ScreenCapture.h"

#include <algorithm>
#include <utility>

namespace {
// The last start whose segment still ends within the recording; 0 for a short one.
std::uint64_t LastSegmentStart(std::uint64_t total)
{
    return total > static_cast<std::uint64_t>(SAMPLE_COUNT) ? total - SAMPLE_COUNT : 0;
}
}  // namespace

ScreenCapture::ScreenCapture() : recording_(std::make_shared<const LogicData>(ReadBackData(SampleBuffer))) {}

std::uint8_t* ScreenCapture::BeginReadBack()
{
    // What is drawn meanwhile is the read-back as far as it came, as the whole of the recording,
    // with what the last recording said of itself until the read-back's own record replaces it.
    recording_ = std::make_shared<const LogicData>(
        ReadBackData(SampleBuffer, FirstChannelNames(*recording_), recording_->sampling));
    segmentStart_ = 0;
    segmentLength_ = SAMPLE_COUNT;
    return SampleBuffer.data();
}

void ScreenCapture::KeepReadBack(ReadBackRecord record)
{
    auto data = std::make_shared<LogicData>(ReadBackData(SampleBuffer, record.channelNames, record.sampling));
    data->readBackAt = record.readBackAt;
    data->failedChunks = std::move(record.failedChunks);
    recording_ = std::move(data);
    taken_ = true;
    segmentStart_ = 0;
    segmentLength_ = SAMPLE_COUNT;
    Announce(ScreenChange::Recording);
}

void ScreenCapture::ShowRecording(std::shared_ptr<const LogicData> recording, std::uint64_t start)
{
    recording_ = std::move(recording);
    taken_ = true;
    segmentStart_ = std::min(start, LastSegmentStart(RecordingLength()));
    FillPicture();
    Announce(ScreenChange::Recording);
}

void ScreenCapture::ReplaceRecording(std::shared_ptr<const LogicData> recording)
{
    recording_ = std::move(recording);
    segmentStart_ = std::min(segmentStart_, LastSegmentStart(RecordingLength()));
    FillPicture();
    Announce(ScreenChange::Recording);
}

void ScreenCapture::ShowSegment(std::uint64_t start)
{
    start = std::min(start, LastSegmentStart(RecordingLength()));
    if (start == segmentStart_)
        return;
    segmentStart_ = start;
    FillPicture();
    Announce(ScreenChange::Segment);
}

void ScreenCapture::FillPicture()
{
    const LogicData& data = *recording_;
    const std::uint64_t total = data.SampleCount();
    const std::uint64_t count =
        segmentStart_ < total ? std::min<std::uint64_t>(total - segmentStart_, SAMPLE_COUNT) : 0;
    segmentLength_ = static_cast<int>(std::max<std::uint64_t>(count, 1));
    if (count == 0) {
        SampleBuffer.fill(0);
        return;
    }
    // Channels 1-8 are the unit's first byte, taken as the recording holds it.
    const std::uint8_t* first = data.units.data() + segmentStart_ * data.unitSize;
    for (std::size_t i = 0; i < SAMPLE_COUNT; ++i)
        SampleBuffer[i] = first[std::min<std::uint64_t>(i, count - 1) * data.unitSize];
}

std::uint64_t SegmentFor(std::uint64_t current, std::uint64_t first, int count, std::uint64_t total)
{
    const auto wanted = static_cast<std::uint64_t>(std::clamp(count, 1, SAMPLE_COUNT));
    if (first >= current && first + wanted <= current + SAMPLE_COUNT)
        return current;
    const std::uint64_t margin = (SAMPLE_COUNT - wanted) / 2;
    const std::uint64_t start = first > margin ? first - margin : 0;
    return std::min(start, LastSegmentStart(total));
}

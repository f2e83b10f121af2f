/*
 * Keeps the capture on screen in step with an opened recording. ShowRecording stores the recording
 * and hands off to ShowSegment, which keeps the start within the recording and rebuilds Current
 * through WindowCapture. ForgetRecording drops the recording so that the capture on screen counts
 * as the whole recording again. SegmentFor only computes a start for ShowSegment to use.
 */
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

void ShowRecording(ScreenCapture& screen, std::shared_ptr<const LogicData> recording, std::uint64_t start)
{
    screen.Recording = std::move(recording);
    ShowSegment(screen, start);
}

void ShowSegment(ScreenCapture& screen, std::uint64_t start)
{
    if (!screen.Recording)
        return;
    // A recording of SAMPLE_COUNT samples or fewer always gets start 0.
    screen.SegmentStart = std::min(start, LastSegmentStart(screen.Recording->SampleCount()));
    screen.Current = WindowCapture(*screen.Recording, screen.SegmentStart);
}

void ForgetRecording(ScreenCapture& screen)
{
    screen.Recording.reset();
    screen.SegmentStart = 0;
}

std::uint64_t SegmentFor(std::uint64_t current, std::uint64_t first, int count, std::uint64_t total)
{
    // A count of zero or less asks for one sample, and a larger one is cut to SAMPLE_COUNT.
    const auto wanted = static_cast<std::uint64_t>(std::clamp(count, 1, SAMPLE_COUNT));
    if (first >= current && first + wanted <= current + SAMPLE_COUNT)
        return current;
    // Half the spare room goes before the span, so the span sits centred in the segment.
    const std::uint64_t margin = (SAMPLE_COUNT - wanted) / 2;
    const std::uint64_t start = first > margin ? first - margin : 0;
    return std::min(start, LastSegmentStart(total));
}

/*
 * Keeps the on-screen state and turns each change into a signal. SetNames, ReportMainView and
 * RemoveDecoderRun emit only on a real change, while the others emit on every call. Main view
 * moves are only requested here for the main window to apply, but when the target sample lies
 * outside the segment on screen, the segment is switched here first.
 */
#include "ScreenModel.h"

#include <algorithm>

#include "ViewNavigation.h"

ScreenModel::ScreenModel(QObject* parent) : QObject(parent) {}

void ScreenModel::SetNames(const ChannelNames& names)
{
    if (names == names_)
        return;
    names_ = names;
    emit namesChanged();
}

void ScreenModel::ReportMainView(const MainViewSpan& shown)
{
    // The same span still counts as new when the segment under it changed, so a segment switch is
    // reported even if the start within the segment stayed the same.
    if (shown == mainView_ && ScreenCapture::SegmentStart() == reportedSegment_)
        return;
    mainView_ = shown;
    reportedSegment_ = ScreenCapture::SegmentStart();
    emit viewChanged();
}

SampleClock ScreenModel::Clock() const { return ClockOf(ScreenCapture::Recording().sampling, operatorPeriodUs_()); }

std::vector<std::string> ScreenModel::RecordingNames() const
{
    std::vector<std::string> names = ScreenCapture::Recording().channelNames;
    for (std::size_t n = 0; n < names.size() && n < names_.size(); ++n)
        names[n] = names_[n];
    return names;
}

int ScreenModel::RecordingSamples() const
{
    // Never fewer than SAMPLE_COUNT: a shorter read-back still lays out SAMPLE_COUNT samples,
    // while a longer recording lays out its full length.
    return RecordingLength() > static_cast<std::uint64_t>(SAMPLE_COUNT) ? static_cast<int>(RecordingLength())
                                                                       : SAMPLE_COUNT;
}

void ScreenModel::MoveMainViewInRecording(int firstSample)
{
    // With 10000 samples and 2000 visible, the first sample is clamped to 0..8000; the max keeps
    // the upper bound at 0 when the view is wider than the recording.
    const int first = std::clamp(firstSample, 0, std::max(RecordingSamples() - mainView_.visibleCount, 0));
    if (Segmented())
        ShowSegment(SegmentFor(ScreenCapture::SegmentStart(), static_cast<std::uint64_t>(first), mainView_.visibleCount,
                               RecordingLength()));
    // SegmentStart is read after ShowSegment, so the move is relative to the segment just shown.
    MoveMainView(first - SegmentStart());
}

void ScreenModel::CentreMainViewOn(int sample)
{
    // Nothing to centre in before the main window has reported a view.
    if (mainView_.visibleCount == 0)
        return;
    MoveMainViewInRecording(StartToCentre(sample, mainView_.visibleCount, RecordingSamples()));
}

int ScreenModel::ClampToCapture(int sample) const
{
    return std::clamp(sample, 0, std::max(RecordingSamples() - 1, 0));
}

void ScreenModel::PlaceCursor(int which, int sample)
{
    (which == 0 ? cursorA_ : cursorB_) = ClampToCapture(sample);
    // Emits even when the clamped sample equals the one already placed.
    emit cursorsChanged();
}

void ScreenModel::PlaceCursors(int a, int b)
{
    cursorA_ = ClampToCapture(a);
    cursorB_ = ClampToCapture(b);
    emit cursorsChanged();
}

void ScreenModel::Announce(ScreenChange change)
{
    // A new segment of the same recording keeps the decoder runs; every other change is a replaced
    // capture.
    if (change == ScreenChange::Segment) {
        emit segmentChanged();
        return;
    }
    // The decoder runs belong to the recording they were made on and go with it.
    if (!runs_.empty()) {
        runs_.clear();
        emit decoderRunsChanged();
    }
    emit captureReplaced();
}

int ScreenModel::AddDecoderRun(DecoderRun run, int replacing)
{
    // Ids start at 1 and only grow; a run that replaces another also gets a new id, and when
    // `replacing` is no longer there the run is appended.
    run.id = ++lastRunId_;
    const auto old = std::ranges::find(runs_, replacing, &DecoderRun::id);
    if (replacing != 0 && old != runs_.end())
        *old = std::move(run);
    else
        runs_.push_back(std::move(run));
    emit decoderRunsChanged();
    return lastRunId_;
}

void ScreenModel::RemoveDecoderRun(int id)
{
    // Emits only when a run with that id was actually removed.
    if (std::erase_if(runs_, [id](const DecoderRun& r) { return r.id == id; }) > 0)
        emit decoderRunsChanged();
}

void ScreenModel::ReportCaptureStep(const std::string& step, bool running)
{
    captureStep_ = step;
    captureRunning_ = running;
    emit captureStepChanged();
}

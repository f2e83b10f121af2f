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
    if (shown == mainView_)
        return;
    mainView_ = shown;
    emit viewChanged();
}

void ScreenModel::CentreMainViewOn(int sample)
{
    if (mainView_.visibleCount == 0)
        return;
    MoveMainView(StartToCentre(sample, mainView_.visibleCount, SAMPLE_COUNT));
}

int ScreenModel::ClampToCapture(int sample) const
{
    return std::clamp(sample, 0, std::max(static_cast<int>(screen_.Current.samples.size()) - 1, 0));
}

void ScreenModel::PlaceCursor(int which, int sample)
{
    (which == 0 ? cursorA_ : cursorB_) = ClampToCapture(sample);
    emit cursorsChanged();
}

void ScreenModel::PlaceCursors(int a, int b)
{
    cursorA_ = ClampToCapture(a);
    cursorB_ = ClampToCapture(b);
    emit cursorsChanged();
}

void ScreenModel::CaptureReplaced()
{
    if (!runs_.empty()) {
        runs_.clear();
        emit decoderRunsChanged();
    }
    emit captureReplaced();
}

int ScreenModel::AddDecoderRun(DecoderRun run, int replacing)
{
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
    if (std::erase_if(runs_, [id](const DecoderRun& r) { return r.id == id; }) > 0)
        emit decoderRunsChanged();
}

void ScreenModel::SetLinked(bool linked)
{
    if (linked == linked_)
        return;
    linked_ = linked;
    emit linkChanged();
}

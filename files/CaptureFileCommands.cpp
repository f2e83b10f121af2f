/*
 * Saves the current capture to a file, opens a file into it, and keeps each read-back in the
 * capture history. Save and Open show a failure in a message box and log a success. Open replaces
 * state_.Current, then refreshes the channel notes and the view. KeepReadBack writes in the
 * background and reports failures back through the window.
 */
#include "files/CaptureFileCommands.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "acquisition/CaptureCommands.h"
#include "device/DeviceLink.h"
#include "shared/ChannelNotes.h"

namespace {
// "：" joins a message to its reason, as the window's other messages do.
constexpr const char* REASON_SEPARATOR = "：";
}  // namespace

CaptureFileCommands::CaptureFileCommands(WindowOps& window, CaptureState& state, WaveformView& view,
                                         CaptureHistory history)
    : window_(window), state_(state), view_(view), history_(std::move(history))
{
}

bool CaptureFileCommands::Save(const std::string& path, CaptureFormat format)
{
    Capture capture = state_.Current;
    // Names come from the window's notes, so the operator's edits reach the file. Only the local
    // copy gets them, and state_.Current stays unchanged.
    capture.channelNames = ChannelNamesFromNotes(window_);
    const SaveResult saved = SaveCapture(capture, path, format);
    if (!saved.ok) {
        window_.ShowMessage(MSG_SAVE_FAILED + path + REASON_SEPARATOR + saved.error, CAPTION_ERROR);
        return false;
    }
    window_.AppendLog(LOG_SAVED + path);
    return true;
}

bool CaptureFileCommands::Open(const std::string& path)
{
    OpenResult opened = OpenCapture(path);
    if (!opened.capture) {
        window_.ShowMessage(MSG_OPEN_FAILED + path + REASON_SEPARATOR + opened.error, CAPTION_ERROR);
        return false;
    }
    // The window and view are refreshed only after the capture is replaced, so they show the new
    // data.
    state_.Current = std::move(*opened.capture);
    ShowChannelNames(window_, state_.Current.channelNames);
    view_.ShowData();
    std::string line = LOG_OPENED + path;
    // Warnings are joined inside full-width parentheses. For example, warnings "a" and "b" give
    // "（a; b）", and no warnings add nothing.
    for (std::size_t i = 0; i < opened.warnings.size(); ++i)
        line += (i == 0 ? "（" : "; ") + opened.warnings[i] + (i + 1 == opened.warnings.size() ? "）" : "");
    window_.AppendLog(line);
    return true;
}

void CaptureFileCommands::KeepReadBack()
{
    const Capture& capture = state_.Current;
    // A read-back counts as empty when all READ_CHUNK_COUNT chunks failed with zero bytes
    // received. Such a read-back is not kept.
    const bool nothingArrived =
        capture.failedChunks.size() == static_cast<std::size_t>(READ_CHUNK_COUNT) &&
        std::all_of(capture.failedChunks.begin(), capture.failedChunks.end(),
                    [](const ChunkFailure& f) { return f.received == 0; });
    if (nothingArrived)
        return;
    if (!history_.Enabled()) {
        // std::exchange returns the old flag, so the notice is logged only the first time.
        if (!std::exchange(historyOffTold_, true))
            window_.AppendLog(LOG_HISTORY_OFF);
        return;
    }
    // The write works on its own copy: the next read-back may replace the capture meanwhile.
    runInBackground([this, copy = std::make_shared<const Capture>(capture)] {
        std::string why;
        try {
            const SaveResult kept = history_.Keep(*copy);
            if (!kept.ok)
                why = kept.error;
        } catch (const std::exception& e) {
            why = e.what();
        }
        // The log line is posted through runOnWindow rather than written from the background task.
        if (!why.empty())
            runOnWindow([this, why] { window_.AppendLog(LOG_HISTORY_FAILED + why); });
    });
}

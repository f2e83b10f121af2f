#pragma once
// Saving, exporting and opening the capture on screen, and the automatic history of
// read-backs: the window's file commands without any toolkit. The Qt menu asks for the file
// names and calls these; tests drive them with the recording window.
#include <functional>
#include <string>
#include <vector>

#include "ScreenCapture.h"
#include "WindowOps.h"
#include "CaptureHistory.h"
#include "WaveformView.h"
#include "WindowTexts.h"

// What an opened file's reader cut, left out or renamed, as the run log says it.
std::string FileWarningText(const FileWarning& warning);

class CaptureFileCommands {
public:
    CaptureFileCommands(WindowOps& window, ScreenCapture& screen, WaveformView& view, CaptureHistory history);

    // The capture on screen with the names now in the "信号标注" fields. A failure shows
    // the error box naming the file and the reason; the capture stays as it is.
    bool Save(const std::string& path, CaptureFormat format);
    // Replaces the capture on screen with the file's, puts its names into the fields and
    // redraws as "刷新" does. A failure shows the error box; the capture on screen stays.
    bool Open(const std::string& path);
    // After a read-back: keeps the capture in the history. A failure adds one run-log line
    // and nothing else. A read-back in which not one chunk arrived is not kept. Without a
    // history folder the first read-back says so in one line.
    void KeepReadBack();

    // Where the history write runs, and where its outcome is reported. By default both run
    // at once; the window hands the write to a worker, so the read-back does not wait for
    // the disk, and brings a failure back to its own thread.
    using Task = std::function<void()>;
    std::function<void(Task)> runInBackground = [](Task task) { task(); };
    std::function<void(Task)> runOnWindow = [](Task task) { task(); };

    std::vector<HistoryEntry> Recent() const { return history_.List(); }
    const CaptureHistory& History() const { return history_; }

private:
    WindowOps& window_;
    ScreenCapture& state_;
    WaveformView& view_;
    CaptureHistory history_;
    bool historyOffTold_ = false;
};

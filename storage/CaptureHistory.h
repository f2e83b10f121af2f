#pragma once
// Every read-back is kept as a .sr file in the user's data folder, named by the time it
// was read back; the newest ones are kept, the oldest removed. Nothing here knows a window.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "CaptureFiles.h"

struct HistoryEntry {
    std::string path;
    std::optional<std::chrono::system_clock::time_point> readBackAt;
    // The operator's period, as the labels show it.
    double periodUs = 0;
    ChannelNames channelNames;
    bool complete = true;
};

class CaptureHistory {
public:
    static constexpr int KEEP = 100;

    // An empty folder: the history is off.
    explicit CaptureHistory(std::string folder, int keep = KEEP);
    // $XDG_DATA_HOME/tavrel/captures, or ~/.local/share/tavrel/captures; empty (no history) when
    // neither is set.
    static std::string DefaultFolder();

    const std::string& Folder() const { return folder_; }
    bool Enabled() const { return !folder_.empty(); }
    // The new file's path, when the capture was kept.
    struct Kept : SaveResult {
        Kept() = default;
        std::string path;
    };
    // Writes the capture as a new file named by its read-back time, then removes the files
    // written longest ago beyond the number kept, never the one just written. Only regular files
    // that it named and that carry this program's keys are ever removed.
    Kept Keep(const LogicData& capture);
    // Newest written first; a file that cannot be read is left out.
    std::vector<HistoryEntry> List() const;

private:
    std::vector<std::string> OwnFilesOldestFirst() const;

    std::string folder_;
    int keep_;
};

// "2026-12-15 09:01:02  0.66 us  D1 D2 …" in local time, for the menu.
std::string HistoryEntryText(const HistoryEntry& entry);
// "2026-12-15_09-01-02-123": the stem of a history file, in local time.
std::string HistoryFileStem(std::chrono::system_clock::time_point at);

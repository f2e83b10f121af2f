/*
 * Keeps captures as session files in one folder, each named by the local time it was read back,
 * and prunes the oldest. Keep saves a capture under a new name, then lists the folder's regular
 * files whose names match its own pattern, oldest by modification time first. It then deletes
 * sessions carrying this program's keys beyond the count kept. List reads the same files back,
 * newest first, as menu entries. The folder defaults to a place under the XDG data directory or
 * under HOME.
 */
#include "CaptureHistory.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <cctype>
#include <string_view>
#include <system_error>
#include <sys/stat.h>

#include "CaptureKeys.h"
#include "FileFormat.h"

namespace fs = std::filesystem;

namespace {

// "2026-12-15_09-01-02-123.sr", or with "-2", "-3", ... before ".sr": the names Keep gives.
bool IsOwnName(std::string_view name)
{
    // The name must follow this pattern, with each d any digit, then optionally '-' and at least
    // one digit, then ".sr". A third name taken for the same stem carries "-3"; a bare "-" or
    // letters in that place are refused.
    constexpr std::string_view shape = "dddd-dd-dd_dd-dd-dd-ddd";
    if (name.size() < shape.size() + 3 || !name.ends_with(".sr"))
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != shape[i])
            return false;
    std::string_view rest = name.substr(shape.size(), name.size() - shape.size() - 3);
    if (rest.empty())
        return true;
    return rest.size() >= 2 && rest[0] == '-' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::tm LocalTime(std::chrono::system_clock::time_point at)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

}  // namespace

CaptureHistory::CaptureHistory(std::string folder, int keep) : folder_(std::move(folder)), keep_(keep) {}

std::string CaptureHistory::DefaultFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // XDG_DATA_HOME counts only when it is an absolute path. A relative or empty value falls back
    // to HOME, which must be absolute too, or the history is off.
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/')
            return {};
        base = fs::path(home) / ".local" / "share";
    }
    return (base / "tavrel" / "captures").string();
}

std::string HistoryFileStem(std::chrono::system_clock::time_point at)
{
    const std::tm local = LocalTime(at);
    // The millisecond part comes from the time since the epoch, so a count ending in 123 gives
    // "-123". A time before the epoch gives a negative remainder, which is written as 000.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms < 0 ? 0 : ms));
    return text;
}

std::string HistoryEntryText(const HistoryEntry& entry)
{
    std::string text;
    if (entry.readBackAt) {
        const std::tm local = LocalTime(*entry.readBackAt);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        text = when;
    } else {
        // Without a read-back time, the file's stem is shown; Keep built it from the time of
        // writing.
        text = fs::path(entry.path).stem().string();
    }
    // Each channel name is added with its own leading space, so two spaces follow "us".
    text += "  " + ExactNumber(entry.periodUs) + " us ";
    for (const std::string& name : entry.channelNames)
        text += " " + name;
    if (!entry.complete)
        text += "  (incomplete)";
    return text;
}

CaptureHistory::Kept CaptureHistory::Keep(const LogicData& capture)
{
    if (!Enabled())
        return Failure{"the history is off: neither XDG_DATA_HOME nor HOME is set"};
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        return Failure{"cannot create " + folder_ + ": " + ec.message()};
    // A capture without a read-back time is named by the current time.
    const std::string stem = HistoryFileStem(capture.readBackAt.value_or(std::chrono::system_clock::now()));
    fs::path path = fs::path(folder_) / (stem + ".sr");
    // Each taken name moves on to -2, -3 and so on. symlink_status counts a link as taken, even a
    // dangling one.
    for (int n = 2; fs::exists(fs::symlink_status(path, ec)); ++n)
        path = fs::path(folder_) / (stem + "-" + std::to_string(n) + ".sr");
    // Saved without a flush to disk (sync false).
    const SaveResult saved = SaveLogicData(capture, path.string(), CaptureFormat::SigrokSession, SaveOptions{false});
    if (!saved.Ok())
        return Failure{saved.error};
    // The newest by when they were written stay, the one just written always; only files that
    // carry this program's own keys are ever removed.
    std::vector<std::string> files = OwnFilesOldestFirst();
    std::erase(files, path.string());
    // kept already counts the new file. With keep 3, the new file and the two newest other own
    // sessions stay; with keep 1 or less, every other own session is removed. Files without this
    // program's keys are skipped and not counted, and removal errors are ignored.
    int kept = 1;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (!IsOwnSigrokSession(*it))
            continue;
        if (kept < keep_)
            ++kept;
        else
            fs::remove(*it, ec);
    }
    Kept result;
    result.path = path.string();
    return result;
}

std::vector<std::string> CaptureHistory::OwnFilesOldestFirst() const
{
    struct File {
        timespec written;
        std::string path;
    };
    std::vector<File> files;
    std::error_code ec;
    // Iteration stops at the first directory error, so a missing folder gives an empty list.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat info {};
        // lstat: a symbolic link is never one of ours, whatever it points to.
        if (!IsOwnName(it->path().filename().string()) || ::lstat(it->path().c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        files.push_back({info.st_mtim, it->path().string()});
    }
    // Ties in modification time fall back to the path, so each call returns the same order.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        if (a.written.tv_sec != b.written.tv_sec)
            return a.written.tv_sec < b.written.tv_sec;
        if (a.written.tv_nsec != b.written.tv_nsec)
            return a.written.tv_nsec < b.written.tv_nsec;
        return a.path < b.path;
    });
    std::vector<std::string> paths;
    for (File& f : files)
        paths.push_back(std::move(f.path));
    return paths;
}

std::vector<HistoryEntry> CaptureHistory::List() const
{
    std::vector<HistoryEntry> entries;
    std::vector<std::string> files = OwnFilesOldestFirst();
    std::reverse(files.begin(), files.end());
    for (const std::string& path : files) {
        // Each file is read through OpenLogicData; one that fails, or has no sampling setting, is
        // left out.
        const LogicOpenResult opened = OpenLogicData(path);
        if (!opened.data || !opened.data->sampling)
            continue;
        const LogicData& c = *opened.data;
        entries.push_back({path, c.readBackAt, c.sampling->operatorPeriodUs, FirstChannelNames(c), c.Complete()});
    }
    return entries;
}

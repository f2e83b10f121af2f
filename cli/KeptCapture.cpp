/*
 * Keeps a capture that could not be written to its target. It goes first into the capture
 * history's default folder; if that fails and the target is not standard output, it goes as a new
 * sigrok session file into the target's folder. The returned error gathers the reason for each
 * place that refused it.
 */
#include "KeptCapture.h"

#include <filesystem>

#include "CaptureHistory.h"
#include "FileChecks.h"

KeptCapture KeepUnwrittenCapture(const LogicData& capture, const std::string& target)
{
    KeptCapture kept;
    const CaptureHistory::Kept inHistory = CaptureHistory(CaptureHistory::DefaultFolder()).Keep(capture);
    kept.path = inHistory.path;
    if (inHistory.Ok())
        return kept;
    kept.error = inHistory.error;
    if (target == STDOUT_NAME)
        return kept;
    // Beside the target, under a name of its own: a folder that refused the rename of one file
    // still takes a new one.
    const std::filesystem::path asked(target);
    const std::string stem = asked.stem().string() + "-" +
                             HistoryFileStem(capture.readBackAt.value_or(std::chrono::system_clock::now()));
    std::filesystem::path beside = asked.parent_path() / (stem + ".sr");
    std::error_code ec;
    // symlink_status makes a dangling link count as a taken name; the candidates run stem.sr, then
    // stem-2.sr, stem-3.sr and so on until one is free.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(beside, ec)); ++n)
        beside = asked.parent_path() / (stem + "-" + std::to_string(n) + ".sr");
    const SaveResult saved = SaveLogicData(capture, beside.string(), CaptureFormat::SigrokSession);
    if (saved.Ok())
        kept.path = beside.string();
    else
        kept.error += "; beside " + target + ": " + saved.error;
    return kept;
}

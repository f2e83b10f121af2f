#include "CaptureFileCommands.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "CaptureCommands.h"
#include "DeviceLink.h"
#include "ChannelNotes.h"
#include "ChannelNameRules.h"

namespace {
// "：" joins a message to its reason, as the window's other messages do.
constexpr const char* REASON_SEPARATOR = "：";
// Joins the notes of an opened file, which follow its log line in "（…）".
constexpr const char* NOTE_SEPARATOR = "；";

// "通道 D2 的名称含“$end”".
std::string NameProblemWords(int channel, NameProblem problem)
{
    std::string why;
    switch (problem) {
    case NameProblem::TooLong:
        why = "超过 " + std::to_string(MAX_CHANNEL_NAME_BYTES) + " 字节";
        break;
    case NameProblem::NotUtf8:
        why = "不是有效的 UTF-8";
        break;
    case NameProblem::ControlCharacter:
        why = "含控制字符";
        break;
    case NameProblem::HoldsVcdEnd:
        why = "含“$end”";
        break;
    case NameProblem::HoldsCsvSeparator:
        why = "含“,”或“;”";
        break;
    }
    return "通道 " + DefaultChannelName(channel + 1) + " 的名称" + why;
}

// The recording with channels 1-8 named as the fields name them.
LogicData WithNames(const LogicData& recording, const ChannelNames& notes)
{
    LogicData named = recording;
    for (int n = 0; n < CHANNEL_COUNT && n < named.ChannelCount(); ++n)
        named.channelNames[n] = notes[n];
    return named;
}

}  // namespace

std::string FileWarningText(const FileWarning& w)
{
    const std::string n = std::to_string(w.count);
    const std::string all = std::to_string(SAMPLE_COUNT);
    switch (w.kind) {
    case FileWarning::Kind::LeftOutAnalog:
        return "略去了 " + n + " 个模拟通道";
    case FileWarning::Kind::LeftOutDevices:
        return "略去了其他 " + n + " 个设备，保留设备 1";
    case FileWarning::Kind::KeptSignals:
        return "保留了 " + n + " 个 1 位信号中的前 " + std::to_string(w.kept) + " 个";
    case FileWarning::Kind::LeftOutWideSignals:
        return "略去了 " + n + " 个多于 1 位的信号";
    case FileWarning::Kind::UndefinedLevels:
        return "未定电平（x、z）按 0 读取";
    case FileWarning::Kind::FewSamples:
        return "文件只有 " + n + " 个采样，最后一个重复至第 " + all + " 个";
    case FileWarning::Kind::TimestampsDisagree:
        return "时间戳与文件自带的采样周期 " + ShortPeriodText(w.ownPeriodUs) + "us 不符，按时间戳以 " +
               ShortPeriodText(w.readPeriodUs) + "us 读取";
    case FileWarning::Kind::UnusableName:
        return NameProblemWords(w.channel, w.problem) + "，改用 " + DefaultChannelName(w.channel + 1);
    }
    return {};
}

CaptureFileCommands::CaptureFileCommands(WindowOps& window, ScreenCapture& state, WaveformView& view,
                                         CaptureHistory history)
    : window_(window), state_(state), view_(view), history_(std::move(history))
{
}

bool CaptureFileCommands::Save(const std::string& path, CaptureFormat format)
{
    const ChannelNames notes = ChannelNamesFromNotes(window_);
    if (const FileChannelNames names = NamesForFile(notes, format); names.badChannel >= 0) {
        const std::string why = NameProblemWords(names.badChannel, names.problem);
        window_.ShowMessage(MSG_SAVE_FAILED + path + REASON_SEPARATOR + why, CAPTION_ERROR);
        return false;
    }
    // The whole recording, every channel and sample: channels 1-8 named by the fields, the others
    // by the file. (A copy: the writers take the names from the data they write.)
    LogicData named = WithNames(state_.Recording(), notes);
    if (const FileChannelNameList names = NamesForFile(named.channelNames, format); names.badChannel >= 0) {
        const std::string why = NameProblemWords(names.badChannel, names.problem);
        window_.ShowMessage(MSG_SAVE_FAILED + path + REASON_SEPARATOR + why, CAPTION_ERROR);
        return false;
    }
    const SaveResult saved = SaveLogicData(named, path, format);
    if (!saved.Ok()) {
        window_.ShowMessage(MSG_SAVE_FAILED + path + REASON_SEPARATOR + saved.error, CAPTION_ERROR);
        return false;
    }
    window_.AppendLog(LOG_SAVED + path);
    return true;
}

bool CaptureFileCommands::Open(const std::string& path)
{
    // A file longer than the window counts is refused before its samples are read.
    LogicOpenResult opened = OpenLogicData(path, {MAX_HELD_SAMPLE_BYTES, MAX_RECORDING_SAMPLES});
    std::string why = opened.samplesOverLimit > 0 ? TooLongForWindowText(opened.samplesOverLimit) : opened.error;
    if (opened.data && opened.data->SampleCount() == 0)
        why = "no samples in the file";
    if (!opened.data || !why.empty()) {
        window_.ShowMessage(MSG_OPEN_FAILED + path + REASON_SEPARATOR + why, CAPTION_ERROR);
        return false;
    }
    std::vector<FileWarning> warnings = std::move(opened.warnings);
    // Nothing is cut: the whole recording stays behind the screen. Only a short one is filled up
    // for display.
    if (const auto samples = static_cast<std::int64_t>(opened.data->SampleCount()); samples < SAMPLE_COUNT)
        warnings.push_back({.kind = FileWarning::Kind::FewSamples, .count = samples});
    // The fields name the channels first, so that every window that follows the new recording
    // finds its names there.
    ShowChannelNames(window_, FirstChannelNames(*opened.data));
    state_.ShowRecording(std::make_shared<const LogicData>(std::move(*opened.data)));
    view_.Redraw();
    std::vector<std::string> notes;
    for (const FileWarning& warning : warnings)
        notes.push_back(FileWarningText(warning));
    // A file the main window shows only part of says which part, in samples and channels.
    if (state_.Segmented())
        notes.push_back(ShownPartText(static_cast<std::uint64_t>(state_.SegmentLength()), state_.RecordingLength(),
                                      state_.Recording().ChannelCount()));
    std::string line = LOG_OPENED + path;
    for (std::size_t i = 0; i < notes.size(); ++i)
        line += (i == 0 ? "（" : NOTE_SEPARATOR) + notes[i] + (i + 1 == notes.size() ? "）" : "");
    window_.AppendLog(line);
    return true;
}

void CaptureFileCommands::KeepReadBack()
{
    const std::shared_ptr<const LogicData>& capture = state_.SharedRecording();
    const bool nothingArrived =
        capture->failedChunks.size() == static_cast<std::size_t>(READ_CHUNK_COUNT) &&
        std::all_of(capture->failedChunks.begin(), capture->failedChunks.end(),
                    [](const ChunkFailure& f) { return f.received == 0; });
    if (nothingArrived)
        return;
    if (!history_.Enabled()) {
        if (!std::exchange(historyOffTold_, true))
            window_.AppendLog(LOG_HISTORY_OFF);
        return;
    }
    // The write holds the recording, which is never changed in place: the next read-back may
    // replace it on screen meanwhile.
    runInBackground([this, copy = capture] {
        std::string why;
        try {
            const SaveResult kept = history_.Keep(*copy);
            if (!kept.Ok())
                why = kept.error;
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (!why.empty())
            runOnWindow([this, why] { window_.AppendLog(LOG_HISTORY_FAILED + why); });
    });
}

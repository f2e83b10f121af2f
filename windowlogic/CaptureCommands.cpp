#include "CaptureCommands.h"

#include <chrono>
#include <utility>

#include "ChannelNotes.h"

CaptureCommands::CaptureCommands(WindowOps& window, DeviceLink& link, ScreenCapture& screen, SamplingState& setting,
                                 Clock& clock)
    : window_(window), link_(link), screen_(screen), setting_(setting), clock_(clock)
{
}

void CaptureCommands::Start()
{
    // The capture taken now keeps this setting, whatever is set before its read-back.
    setting_.SettingAtStart = setting_.SettingInForce();
    link_.Session().Start();
}

void CaptureCommands::ReadBack() { StartReadBack()->Continue(READ_CHUNK_COUNT); }

std::unique_ptr<AnalyzerSession::ReadBackRun> CaptureCommands::StartReadBack(std::function<bool()> stopRequested)
{
    window_.SetProgressMax(SAMPLE_COUNT);
    window_.SetProgressPosition(0);

    ReadBackHooks hooks;
    hooks.beforeChunk = [this](int bytesRead) { window_.SetProgressPosition(bytesRead); };
    hooks.stopRequested = std::move(stopRequested);
    // Before a vanished analyzer is reported: the capture is complete as far as it came.
    hooks.finished = [this](const ReadBackResult& result) { KeepReadBack(result); };
    return std::make_unique<AnalyzerSession::ReadBackRun>(link_.Session(), screen_.BeginReadBack(),
                                                          std::move(hooks));
}

void CaptureCommands::KeepReadBack(const ReadBackResult& result)
{
    // A read-back that ended early is over all the same.
    if (result.chunksAsked < READ_CHUNK_COUNT)
        window_.SetProgressPosition(SAMPLE_COUNT);

    const int failed = static_cast<int>(result.failedChunks.size());
    screen_.KeepReadBack({.sampling = setting_.SettingOfCapture(),
                          .channelNames = ChannelNamesFromNotes(window_),
                          .readBackAt = std::chrono::system_clock::now(),
                          .failedChunks = result.failedChunks});

    if (failed > 0)
        window_.AppendLog(ReadBackIncompleteLine(READ_CHUNK_COUNT, failed));
}

void CaptureCommands::ReportStatus()
{
    // A vanished analyzer is said to be gone (as the request ends) before the box, which the
    // operator answers first.
    const StatusResult status = link_.Session().Status();
    if (status.Busy())
        window_.ShowMessage(MSG_BUSY, CAPTION_ERROR);
    if (const std::optional<DeviceState> state = status.Named())
        window_.AppendLog(StatusLogLine(*state));
}

void CaptureCommands::RunMemoryTest()
{
    if (!link_.Connected()) {
        window_.ShowMessage(MSG_NOT_CONNECTED, CAPTION_ERROR);
        return;
    }
    const MemtestResult result = link_.Session().Memtest();
    if (!result.finished) {
        window_.ShowMessage(MSG_MEMTEST_UNFINISHED, CAPTION_ERROR);
        return;
    }
    window_.ShowMessage(MSG_MEMTEST_FINISHED, CAPTION_OK);
}

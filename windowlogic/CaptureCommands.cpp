#include "CaptureCommands.h"

#include <chrono>

#include "CommandBounds.h"
#include "ChannelNotes.h"

const char* StatusLogLine(std::uint8_t state)
{
    switch (state) {
    case STATE_IDLE:
        return "状态：空闲状态";
    case STATE_RETURNING_DATA:
        return "状态：回传数据";
    case STATE_ARMED:
        return "状态：采样预备（等待触发）";
    case STATE_SAMPLING:
        return "状态：正在采样";
    default:
        return nullptr;
    }
}

CaptureCommands::CaptureCommands(WindowOps& window, DeviceLink& link, CaptureState& state, Clock& clock)
    : window_(window), link_(link), state_(state), clock_(clock)
{
}

void CaptureCommands::Start()
{
    // The capture taken now keeps this setting, whatever is set before its read-back.
    state_.SettingAtStart = state_.SettingInForce();
    link_.Session().Start();
    link_.Settle();
}

void CaptureCommands::ReadBack()
{
    window_.SetProgressMax(SAMPLE_COUNT);
    window_.SetProgressPosition(0);

    Capture& capture = state_.Current;
    ReadBackHooks hooks;
    hooks.beforeChunk = [this](int bytesRead) { window_.SetProgressPosition(bytesRead); };
    const ReadBackResult result = link_.Session().ReadBack(state_.SampleBuffer.data(), hooks);
    // A read-back that ended early is over all the same.
    if (result.chunksAsked < READ_CHUNK_COUNT)
        window_.SetProgressPosition(SAMPLE_COUNT);

    capture.failedChunks = result.failedChunks;
    capture.sampling = state_.SettingOfCapture();
    capture.channelNames = ChannelNamesFromNotes(window_);
    capture.readBackAt = std::chrono::system_clock::now();

    if (!capture.failedChunks.empty())
        window_.AppendLog(ReadBackIncompleteLine(READ_CHUNK_COUNT, static_cast<int>(capture.failedChunks.size())));
    link_.Settle();
}

void CaptureCommands::ReportStatus()
{
    const StatusResult status = link_.Session().Status();
    // A vanished analyzer is said to be gone before the box, which the operator answers first.
    link_.Settle();
    if (status.Busy())
        window_.ShowMessage(MSG_BUSY, CAPTION_ERROR);
    if (!status.state)
        return;
    if (const char* line = StatusLogLine(*status.state))
        window_.AppendLog(line);
}

void CaptureCommands::RunMemoryTest()
{
    if (!link_.Connected()) {
        window_.ShowMessage(MSG_NOT_CONNECTED, CAPTION_ERROR);
        return;
    }
    const MemtestResult result = link_.Session().Memtest();
    link_.Settle();
    if (!result.finished) {
        window_.ShowMessage(MSG_MEMTEST_UNFINISHED, CAPTION_ERROR);
        return;
    }
    window_.ShowMessage(MSG_MEMTEST_FINISHED, CAPTION_OK);
}

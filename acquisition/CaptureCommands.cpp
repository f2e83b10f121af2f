/*
 * Runs four analyzer commands over the shared link, window and CaptureState: start sampling,
 * chunked read-back, status query and memory test. Start stores the setting in force as
 * SettingAtStart. The read-back then fills SampleBuffer, stamps state_.Current with the capture's
 * setting, channel names and time, and reports failed chunks in the run log.
 */
#include "CaptureCommands.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "acquisition/CommandBounds.h"
#include "shared/ChannelNotes.h"

// Maps the analyzer's state byte to its run-log line; an unknown state gives nullptr, which
// Button6Click logs as nothing.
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

void CaptureCommands::Button1Click()
{
    // The capture taken now keeps this setting, whatever is set before its read-back.
    state_.SettingAtStart = state_.SettingInForce();
    const SetupParams params{};
    std::array<std::uint8_t, START_LENGTH> reply{};
    link_.UsbVendorRequest(DIR_IN, REQ_START, params, reply.data(), START_LENGTH);
}

void CaptureCommands::Button3Click()
{
    window_.SetProgressMax(SAMPLE_COUNT);
    window_.SetProgressPosition(0);

    // Byte 0 is the chunk counter; the first chunk carries 1. Bytes 1-3 stay 0.
    Capture& capture = state_.Current;
    capture.failedChunks.clear();

    SetupParams params{};
    int remaining = SAMPLE_COUNT;
    int offset = 0;
    int chunk = 0;
    // Chunks are READ_CHUNK_SIZE long except the last. With SAMPLE_COUNT 10 and a chunk size of 4,
    // the lengths are 4, 4, 2 at offsets 0, 4, 8, and the progress bar shows 4, 8, 10.
    while (remaining != 0) {
        int length = remaining;
        if (remaining > READ_CHUNK_SIZE) {
            length = READ_CHUNK_SIZE;
            remaining -= READ_CHUNK_SIZE;
        } else {
            remaining = 0;
        }
        ++params[0];
        window_.SetProgressPosition(SAMPLE_COUNT - remaining);
        // A failed or short chunk leaves the rest of its place as it was; the next one still
        // goes to its own fixed offset.
        const int received =
            link_.UsbVendorRequest(DIR_IN, REQ_READ_CHUNK, params, state_.SampleBuffer.data() + offset, length);
        // Records the chunk index, the bytes received (a negative result counts as 0), the length
        // asked for, and the negative result itself or 0 for a short read.
        if (received != length)
            capture.failedChunks.push_back({chunk, std::max(received, 0), length, received < 0 ? received : 0});
        offset += length;
        ++chunk;
    }
    std::array<std::uint8_t, READ_DONE_LENGTH> done{};
    // Sent after every chunk, whether or not some failed.
    link_.UsbVendorRequest(DIR_IN, REQ_READ_DONE, params, done.data(), READ_DONE_LENGTH);

    capture.sampling = state_.SettingOfCapture();
    capture.channelNames = ChannelNamesFromNotes(window_);
    capture.readBackAt = std::chrono::system_clock::now();

    if (!capture.failedChunks.empty())
        window_.AppendLog(ReadBackIncompleteLine(READ_CHUNK_COUNT, static_cast<int>(capture.failedChunks.size())));
}

void CaptureCommands::Button6Click()
{
    const SetupParams params{};
    std::array<std::uint8_t, STATUS_LENGTH> reply{};
    const int count = link_.UsbVendorRequest(DIR_IN, REQ_STATUS, params, reply.data(), STATUS_LENGTH);
    // Any reply length but STATUS_REPLY_LENGTH shows the busy message, yet a short reply still has
    // its first byte logged below.
    if (count != STATUS_REPLY_LENGTH)
        window_.ShowMessage(MSG_BUSY, CAPTION_ERROR);
    // Without a single byte from the analyzer there is no state to report.
    if (count <= 0)
        return;
    if (const char* line = StatusLogLine(reply[0]))
        window_.AppendLog(line);
}

void CaptureCommands::Button8Click()
{
    if (!link_.Connected()) {
        window_.ShowMessage(MSG_NOT_CONNECTED, CAPTION_ERROR);
        return;
    }
    const SetupParams params{0, 0, 0, 0};
    std::array<std::uint8_t, MEMTEST_LENGTH> reply{};
    // Repeats until one byte comes back, within MEMTEST_BOUND: three failed transfers in a row or
    // ten seconds.
    if (!RequestUntilOneByte(link_, clock_, MEMTEST_BOUND, REQ_MEMTEST, params, reply.data(), MEMTEST_LENGTH)) {
        window_.ShowMessage(MSG_MEMTEST_UNFINISHED, CAPTION_ERROR);
        return;
    }
    window_.ShowMessage(MSG_MEMTEST_FINISHED, CAPTION_OK);
}

/*
 * Builds the main window's operator texts in Chinese. Numbers are written with std::to_string.
 */
#include "WindowTexts.h"

#include "NumberText.h"
#include "Units.h"
#include "ScreenCapture.h"

std::string ReadBackIncompleteLine(int chunks, int incompleteChunks)
{
    return "回传数据不完整：" + std::to_string(chunks) + " 个数据块中有 " + std::to_string(incompleteChunks) +
           " 个读取失败或数据不足，这些位置保留了原有数据";
}

const char* StatusLogLine(DeviceState state)
{
    switch (state) {
    case DeviceState::Idle:
        return "状态：空闲状态";
    case DeviceState::ReturningData:
        return "状态：回传数据";
    case DeviceState::Armed:
        return "状态：采样预备（等待触发）";
    case DeviceState::Sampling:
        return "状态：正在采样";
    }
    // Reached only for a DeviceState value outside the four named ones.
    return nullptr;
}

const char* StatusLogLine(std::uint8_t code)
{
    // Codes that DeviceStateOf does not map give nullptr, so callers must check the result before
    // logging.
    const std::optional<DeviceState> state = DeviceStateOf(code);
    return state ? StatusLogLine(*state) : nullptr;
}

std::string TooLongForWindowText(std::uint64_t samples)
{
    // The limit quoted is MAX_RECORDING_SAMPLES, the int range the windows count samples in.
    return "文件有 " + std::to_string(samples) + " 个采样，窗口最多显示 " + std::to_string(MAX_RECORDING_SAMPLES) + " 个";
}

std::string SegmentShownLine(std::uint64_t first, std::uint64_t last, std::uint64_t total)
{
    return "显示第 " + std::to_string(first) + "–" + std::to_string(last) + " 个样本（共 " + std::to_string(total) + " 个）";
}

std::string StepSamplingText(std::int64_t expectedMicros)
{
    // The time always uses "." as the decimal separator, not the locale's.
    return "已发送采样设置，正在采样（约 " + FormatTimeUs(static_cast<double>(expectedMicros), ".") + "）…";
}

std::string StepReadingBackText(int chunksDone, int chunks)
{
    return "正在回传数据：" + std::to_string(chunksDone) + " / " + std::to_string(chunks) + " 块…";
}

std::string ShownPartText(std::uint64_t shown, std::uint64_t total, int channels)
{
    std::string text = "主窗口显示";
    if (total > shown)
        text += "样本 0–" + std::to_string(shown - 1) + "，共 " + std::to_string(total) + " 个";
    // The comma is added only when the sample part was written. For example, shown 100, total 100
    // and 16 channels give "主窗口显示通道 1–8，共 16 个". If neither condition holds, only "主窗口显示" is
    // returned.
    if (channels > CHANNEL_COUNT)
        text += std::string(total > shown ? "，" : "") + "通道 1–" + std::to_string(CHANNEL_COUNT) + "，共 " +
                std::to_string(channels) + " 个";
    return text;
}


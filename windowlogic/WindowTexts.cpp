#include "WindowTexts.h"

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
    return nullptr;
}

const char* StatusLogLine(std::uint8_t code)
{
    const std::optional<DeviceState> state = DeviceStateOf(code);
    return state ? StatusLogLine(*state) : nullptr;
}

/*
 * Names an analyzer state in English, from the enum or from a raw status byte.
 */
#include "DeviceState.h"

const char* DeviceStateName(DeviceState state)
{
    switch (state) {
    case DeviceState::Idle:
        return "idle";
    case DeviceState::ReturningData:
        return "returning data";
    case DeviceState::Armed:
        return "armed";
    case DeviceState::Sampling:
        return "sampling";
    }
    // Only a value outside the four enumerators gets here.
    return nullptr;
}

const char* DeviceStateName(std::uint8_t code)
{
    const std::optional<DeviceState> state = DeviceStateOf(code);
    return state ? DeviceStateName(*state) : nullptr;
}

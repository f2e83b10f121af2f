#pragma once
// The analyzer's state, byte 0 of its status reply, as one type; each front end names it in its
// own words (the window's run-log lines, tavrel-cli's English).
#include <cstdint>
#include <optional>

#include "Commands.h"

enum class DeviceState : std::uint8_t {
    Idle = STATE_IDLE,
    ReturningData = STATE_RETURNING_DATA,
    Armed = STATE_ARMED,
    Sampling = STATE_SAMPLING,
};

// nullopt for a code that names no state.
constexpr std::optional<DeviceState> DeviceStateOf(std::uint8_t code)
{
    switch (code) {
    case STATE_IDLE:
    case STATE_RETURNING_DATA:
    case STATE_ARMED:
    case STATE_SAMPLING:
        return static_cast<DeviceState>(code);
    default:
        return std::nullopt;
    }
}

// "idle", "returning data", "armed and waiting for the trigger", "sampling".
const char* DeviceStateName(DeviceState state);
// The same for a raw code; nullptr for a code that names no state.
const char* DeviceStateName(std::uint8_t code);

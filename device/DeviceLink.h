#pragma once
// Finding and opening the analyzer, and the one channel every vendor request passes through.
#include <cstdint>

#include "Commands.h"
#include "UsbApi.h"
#include "shared/CaptureState.h"
#include "shared/WindowOps.h"

inline constexpr const char* MSG_NOT_CONNECTED = "硬件未连接";
inline constexpr const char* CAPTION_ERROR = "错误";

class DeviceLink {
public:
    DeviceLink(UsbApi& usb, CaptureState& state, WindowOps& window);

    // 0 when the analyzer was found and opened, 1 otherwise.
    int ConnectDevice();
    // "连接"
    void Button2Click();
    // Main window destroyed: closes the analyzer if it was opened.
    void FormDestroy();

    // Sends one vendor request; returns the data-stage byte count, or -1 on any
    // failure and when no analyzer is open (then nothing is sent).
    int UsbVendorRequest(std::uint8_t direction, std::uint8_t request, const SetupParams& params,
                         std::uint8_t* buffer, int length);

    bool Connected() const { return state_.DeviceHandle != nullptr; }

private:
    UsbApi& usb_;
    CaptureState& state_;
    WindowOps& window_;
    // Set by a ConnectDevice whose open failed while the device node was not accessible.
    bool lastOpenDeniedAccess_ = false;
};

#pragma once
// The main window's side of the analyzer: "连接", the handle in the shared state, and the one
// channel every vendor request passes through. The analyzer itself is an AnalyzerSession; this
// class turns its results into the window's boxes and run-log lines.
#include <cstdint>

#include "Commands.h"
#include "UsbApi.h"
#include "AnalyzerSession.h"
#include "CaptureState.h"
#include "Clock.h"
#include "WindowOps.h"

inline constexpr const char* MSG_NOT_CONNECTED = "硬件未连接";
inline constexpr const char* CAPTION_ERROR = "错误";

class DeviceLink {
public:
    DeviceLink(UsbApi& usb, CaptureState& state, WindowOps& window, Clock& clock);
    // On the steady clock.
    DeviceLink(UsbApi& usb, CaptureState& state, WindowOps& window);

    // 0 when the analyzer was found and opened, 1 otherwise.
    int ConnectDevice();
    // "连接"
    void Connect();
    // Main window destroyed: closes the analyzer if it was opened.
    void Close();

    // Sends one vendor request; returns the data-stage byte count, or -1 on any
    // failure and when no analyzer is open (then nothing is sent).
    int UsbVendorRequest(std::uint8_t direction, std::uint8_t request, const SetupParams& params,
                         std::uint8_t* buffer, int length);

    bool Connected() const { return session_.IsOpen(); }

    // The analyzer, for the window's commands. After each command they call Settle().
    AnalyzerSession& Session() { return session_; }
    // Brings DeviceHandle up to date; when a request found the analyzer gone, says so in the
    // run log and enables "连接" again.
    void Settle();

private:
    SteadyClock steadyClock_;
    CaptureState& state_;
    WindowOps& window_;
    AnalyzerSession session_;
    ConnectResult lastOpen_;
};

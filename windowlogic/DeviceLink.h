#pragma once
// The main window's side of the analyzer: "连接" and the one channel every vendor request passes
// through. The analyzer itself is an AnalyzerSession; this class turns its results into the
// window's boxes and run-log lines, and a vanished analyzer into a run-log line and "连接" enabled.
#include <cstdint>

#include "Commands.h"
#include "UsbApi.h"
#include "AnalyzerSession.h"
#include "Clock.h"
#include "WindowOps.h"
#include "WindowTexts.h"


class DeviceLink {
public:
    DeviceLink(UsbApi& usb, WindowOps& window, Clock& clock);
    // On the steady clock.
    DeviceLink(UsbApi& usb, WindowOps& window);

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

    // The analyzer, for the window's commands.
    AnalyzerSession& Session() { return session_; }

private:
    // A request found the analyzer gone: say so, and offer "连接" again.
    void AnalyzerVanished();

    SteadyClock steadyClock_;
    WindowOps& window_;
    AnalyzerSession session_;
    ConnectResult lastOpen_;
};

/*
 * Opens the analyzer through its session and turns the outcome into the window's box, log line or
 * disabled "连接" button. Vendor requests pass straight to the session, and the session's disconnect
 * callback logs and re-enables "连接".
 */
#include "DeviceLink.h"

DeviceLink::DeviceLink(UsbApi& usb, WindowOps& window, Clock& clock) : window_(window), session_(usb, clock)
{
    session_.onDisconnected = [this] { AnalyzerVanished(); };
}

// steadyClock_ is declared before session_, so it already exists when the session is built with
// it.
DeviceLink::DeviceLink(UsbApi& usb, WindowOps& window) : DeviceLink(usb, window, steadyClock_) {}

int DeviceLink::ConnectDevice()
{
    lastOpen_ = session_.Open();
    // The outcome is kept so that Connect can choose a log line after a failure.
    return lastOpen_.outcome == OpenOutcome::Connected ? 0 : 1;
}

void DeviceLink::Connect()
{
    if (ConnectDevice() == 0) {
        window_.DisableConnectButton();
        return;
    }
    window_.ShowMessage(MSG_NOT_CONNECTED, CAPTION_ERROR);
    if (lastOpen_.outcome == OpenOutcome::NoPermission)
        window_.AppendLog(LOG_PERMISSION_DENIED);
    else if (lastOpen_.outcome == OpenOutcome::InUse)
        window_.AppendLog(LOG_IN_USE);
}

void DeviceLink::Close()
{
    session_.Close();
}

int DeviceLink::UsbVendorRequest(std::uint8_t direction, std::uint8_t request, const SetupParams& params,
                                 std::uint8_t* buffer, int length)
{
    return session_.Request(direction, request, params, buffer, length).Result();
}

void DeviceLink::AnalyzerVanished()
{
    window_.AppendLog(LOG_DISCONNECTED);
    window_.EnableConnectButton();
}

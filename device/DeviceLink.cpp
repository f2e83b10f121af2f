/*
 * Opens the analyzer through UsbApi and keeps its handle in the shared CaptureState, where
 * Connected and UsbVendorRequest read it. ConnectDevice scans the buses for the analyzer's vendor
 * and product ids. Button2Click reports the outcome to the window, and FormDestroy closes the
 * handle.
 */
#include "DeviceLink.h"


namespace {
constexpr const char* LOG_PERMISSION_DENIED =
    "找到分析仪，但当前用户无权打开它：请安装 udev 规则 60-tavrel-logic-analyzer.rules"
    "（见 README“设备权限”），然后重新插拔分析仪";
}

DeviceLink::DeviceLink(UsbApi& usb, CaptureState& state, WindowOps& window)
    : usb_(usb), state_(state), window_(window)
{
}

int DeviceLink::ConnectDevice()
{
    // Cleared first, so a flag left from an earlier failure cannot add the permission hint.
    lastOpenDeniedAccess_ = false;
    usb_.Init();
    usb_.FindBusses();
    usb_.FindDevices();

    for (usb_bus* bus = usb_.GetBusses(); bus != nullptr; bus = bus->next) {
        for (struct usb_device* dev = bus->devices; dev != nullptr; dev = dev->next) {
            if (dev->descriptor.idVendor != ANALYZER_VID || dev->descriptor.idProduct != ANALYZER_PID)
                continue;
            state_.DeviceHandle = usb_.Open(dev);
            if (state_.DeviceHandle != nullptr)
                return 0;
            // The scan stops at the first matching device even when it fails to open. The flag is
            // set only when the device node itself is not accessible.
            lastOpenDeniedAccess_ = !usb_.DeviceNodeAccessible(bus, dev);
            return 1;
        }
    }
    return 1;
}

void DeviceLink::Button2Click()
{
    if (ConnectDevice() == 0) {
        window_.DisableConnectButton();
        return;
    }
    window_.ShowMessage(MSG_NOT_CONNECTED, CAPTION_ERROR);
    // The permission hint is added to the log only when the open failed for lack of access.
    if (lastOpenDeniedAccess_)
        window_.AppendLog(LOG_PERMISSION_DENIED);
}

void DeviceLink::FormDestroy()
{
    if (state_.DeviceHandle != nullptr) {
        usb_.Close(state_.DeviceHandle);
        // Cleared, so that a second call does not close the handle again and Connected reports
        // false.
        state_.DeviceHandle = nullptr;
    }
}

int DeviceLink::UsbVendorRequest(std::uint8_t direction, std::uint8_t request, const SetupParams& params,
                                 std::uint8_t* buffer, int length)
{
    if (state_.DeviceHandle == nullptr)
        return -1;
    const int result = usb_.ControlMsg(state_.DeviceHandle, RequestType(direction), request, WValue(params),
                                       WIndex(params), reinterpret_cast<char*>(buffer), length, USB_TIMEOUT_MS);
    // Every negative result becomes -1. Otherwise the data-stage byte count is returned.
    return result < 0 ? -1 : result;
}

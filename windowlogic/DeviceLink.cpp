#include "DeviceLink.h"

namespace {
constexpr const char* LOG_PERMISSION_DENIED =
    "找到分析仪，但当前用户无权打开它：请安装 udev 规则 60-tavrel-logic-analyzer.rules"
    "（见 README“设备权限”），然后重新插拔分析仪";
constexpr const char* LOG_IN_USE = "分析仪正被另一个程序使用：请先关闭那个程序，再按“连接”";
constexpr const char* LOG_DISCONNECTED = "分析仪已断开：重新接上后按“连接”即可继续";
}  // namespace

DeviceLink::DeviceLink(UsbApi& usb, CaptureState& state, WindowOps& window, Clock& clock)
    : state_(state), window_(window), session_(usb, clock)
{
}

DeviceLink::DeviceLink(UsbApi& usb, CaptureState& state, WindowOps& window)
    : state_(state), window_(window), session_(usb, steadyClock_)
{
}

int DeviceLink::ConnectDevice()
{
    lastOpen_ = session_.Open();
    state_.DeviceHandle = session_.Handle();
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
    state_.DeviceHandle = nullptr;
}

int DeviceLink::UsbVendorRequest(std::uint8_t direction, std::uint8_t request, const SetupParams& params,
                                 std::uint8_t* buffer, int length)
{
    const int result = session_.Request(direction, request, params, buffer, length).Result();
    Settle();
    return result;
}

void DeviceLink::Settle()
{
    state_.DeviceHandle = session_.Handle();
    if (session_.TakeDisconnect()) {
        window_.AppendLog(LOG_DISCONNECTED);
        window_.EnableConnectButton();
    }
}

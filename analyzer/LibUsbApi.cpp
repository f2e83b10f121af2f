/*
 * Production side of UsbApi: each method hands its arguments unchanged to the matching libusb 0.1
 * call and returns that call's result, so failures keep libusb's negative errno values.
 */
#include "LibUsbApi.h"

#include <unistd.h>

std::string DeviceNodePath(const usb_bus* bus, const struct usb_device* device)
{
    // Builds the usbfs path from libusb's bus and device names, e.g. bus "001" and device "004"
    // give /dev/bus/usb/001/004.
    return std::string("/dev/bus/usb/") + bus->dirname + "/" + device->filename;
}

void LibUsbApi::Init() { usb_init(); }
int LibUsbApi::FindBusses() { return usb_find_busses(); }
int LibUsbApi::FindDevices() { return usb_find_devices(); }
usb_bus* LibUsbApi::GetBusses() { return usb_get_busses(); }
usb_dev_handle* LibUsbApi::Open(struct usb_device* device) { return usb_open(device); }
int LibUsbApi::Close(usb_dev_handle* handle) { return usb_close(handle); }

int LibUsbApi::ControlMsg(usb_dev_handle* handle, int requestType, int request, int value, int index,
                          char* bytes, int size, int timeoutMs)
{
    return usb_control_msg(handle, requestType, request, value, index, bytes, size, timeoutMs);
}

int LibUsbApi::ClaimInterface(usb_dev_handle* handle, int interface)
{
    return usb_claim_interface(handle, interface);
}

int LibUsbApi::ReleaseInterface(usb_dev_handle* handle, int interface)
{
    return usb_release_interface(handle, interface);
}

bool LibUsbApi::DeviceNodeAccessible(const usb_bus* bus, const struct usb_device* device)
{
    // access() checks read and write with the real user's IDs without opening the node, so a
    // read-only node counts as not accessible.
    return access(DeviceNodePath(bus, device).c_str(), R_OK | W_OK) == 0;
}

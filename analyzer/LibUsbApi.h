/*
 * Declares the UsbApi implementation backed by the real libusb 0.1 library, plus the helper that
 * turns a bus and device entry into the device node path libusb opens.
 */
#pragma once
#include <string>

#include "UsbApi.h"

// Path of the device node that libusb 0.1 opens for a device on Linux.
std::string DeviceNodePath(const usb_bus* bus, const struct usb_device* device);

class LibUsbApi final : public UsbApi {
public:
    void Init() override;
    int FindBusses() override;
    int FindDevices() override;
    usb_bus* GetBusses() override;
    usb_dev_handle* Open(struct usb_device* device) override;
    int Close(usb_dev_handle* handle) override;
    int ControlMsg(usb_dev_handle* handle, int requestType, int request, int value, int index, char* bytes,
                   int size, int timeoutMs) override;
    int ClaimInterface(usb_dev_handle* handle, int interface) override;
    int ReleaseInterface(usb_dev_handle* handle, int interface) override;
    // Lets a permission failure be told apart without trying an open; checked by access() on
    // DeviceNodePath.
    bool DeviceNodeAccessible(const usb_bus* bus, const struct usb_device* device) override;
};

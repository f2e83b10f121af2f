#pragma once
// The thin seam over the libusb 0.1 calls that the device link makes. Production
// forwards to the real library (LibUsbApi); tests put an in-process bus behind it.
#include <usb.h>

class UsbApi {
public:
    virtual ~UsbApi() = default;

    virtual void Init() = 0;
    virtual int FindBusses() = 0;
    virtual int FindDevices() = 0;
    // Head of the bus list; each bus links its devices with their descriptors.
    virtual usb_bus* GetBusses() = 0;
    virtual usb_dev_handle* Open(struct usb_device* device) = 0;
    virtual int Close(usb_dev_handle* handle) = 0;
    virtual int ControlMsg(usb_dev_handle* handle, int requestType, int request, int value, int index,
                           char* bytes, int size, int timeoutMs) = 0;
    // Exclusive use of an interface, held with the kernel; nothing goes on the wire. A second
    // claimer of the same interface gets -EBUSY. Closing the handle releases it too.
    virtual int ClaimInterface(usb_dev_handle* handle, int interface) = 0;
    virtual int ReleaseInterface(usb_dev_handle* handle, int interface) = 0;

    // Whether this user may read and write the device node that the bus and device entries
    // name: tells a permission problem from other failed opens, and a read-only open from a
    // usable one.
    virtual bool DeviceNodeAccessible(const usb_bus* bus, const struct usb_device* device) = 0;
};

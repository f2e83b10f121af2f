#pragma once
// A bus that hands every call to another one; tests derive from it and override the one call
// they want to watch or disturb.
#include "UsbApi.h"

class ForwardingUsb : public UsbApi {
public:
    explicit ForwardingUsb(UsbApi& inner) : inner_(inner) {}

    void Init() override { inner_.Init(); }
    int FindBusses() override { return inner_.FindBusses(); }
    int FindDevices() override { return inner_.FindDevices(); }
    usb_bus* GetBusses() override { return inner_.GetBusses(); }
    usb_dev_handle* Open(struct usb_device* d) override { return inner_.Open(d); }
    int Close(usb_dev_handle* h) override { return inner_.Close(h); }
    int ClaimInterface(usb_dev_handle* h, int i) override { return inner_.ClaimInterface(h, i); }
    int ReleaseInterface(usb_dev_handle* h, int i) override { return inner_.ReleaseInterface(h, i); }
    int ControlMsg(usb_dev_handle* h, int t, int r, int v, int i, char* b, int s, int to) override
    {
        return inner_.ControlMsg(h, t, r, v, i, b, s, to);
    }
    bool DeviceNodeAccessible(const usb_bus* b, const struct usb_device* d) override
    {
        return inner_.DeviceNodeAccessible(b, d);
    }

private:
    UsbApi& inner_;
};

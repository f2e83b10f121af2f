#pragma once
// An in-process USB bus behind the libusb seam: buses and devices with their
// descriptors, each device optionally answered by an emulated analyzer. Records
// the calls the host makes, so tests can check what reached the bus.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "UsbApi.h"
#include "Clock.h"

class EmulatedAnalyzer;

class InProcessUsb final : public UsbApi {
public:
    // Time a transfer takes on a full-speed bus (one frame), and a timed-out one.
    static constexpr std::int64_t TRANSFER_MICROS = 1000;

    // When a clock is given, every transfer advances it (a timeout by the transfer's timeout).
    explicit InProcessUsb(ManualClock* clock = nullptr);
    ~InProcessUsb() override;

    // Adds a bus at the end of the bus list (its directory name as libusb shows it, e.g. "001").
    usb_bus* AddBus(const std::string& dirname);
    // Plugs a device in at the end of a bus; it shows in the list from the next device scan on.
    struct usb_device* AddDevice(usb_bus* bus, std::uint16_t vendor, std::uint16_t product,
                          EmulatedAnalyzer* analyzer = nullptr);
    void SetOpenFails(struct usb_device* device, bool fails);
    void SetNodeAccessible(struct usb_device* device, bool accessible);

    // Every seam call in order: "usb_init", "usb_find_busses", "usb_find_devices",
    // "usb_get_busses", "usb_open", "usb_close", "usb_control_msg".
    const std::vector<std::string>& Calls() const { return calls_; }
    int CountCalls(const std::string& name) const;
    // Devices passed to usb_open, in order.
    const std::vector<struct usb_device*>& Opened() const { return opened_; }
    struct usb_device* DeviceOf(usb_dev_handle* handle) const;
    // The timeout of every usb_control_msg, in order.
    const std::vector<int>& ControlTimeouts() const { return timeouts_; }
    // Claims and releases with the kernel, in order ("claim 0", "claim 0 busy", "release 0");
    // they put nothing on the wire and are kept apart from Calls().
    const std::vector<std::string>& Claims() const { return claims_; }
    // Whether some open handle holds this device's interface.
    bool Claimed(struct usb_device* device) const;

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
    bool DeviceNodeAccessible(const usb_bus* bus, const struct usb_device* device) override;

private:
    struct Device {
        struct usb_device entry{};
        EmulatedAnalyzer* analyzer = nullptr;
        bool openFails = false;
        bool accessible = true;
        bool scanned = false;
    };
    struct Handle {
        Device* device = nullptr;
        bool open = true;
        bool claimed = false;
    };
    Device* Find(const struct usb_device* entry) const;
    void Relink();

    ManualClock* clock_;
    std::list<usb_bus> buses_;
    std::list<Device> devices_;
    std::vector<std::unique_ptr<Handle>> handles_;
    std::vector<std::string> calls_;
    std::vector<struct usb_device*> opened_;
    std::vector<int> timeouts_;
    std::vector<std::string> claims_;
};

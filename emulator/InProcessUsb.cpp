/*
 * Implements the UsbApi seam in memory so tests can run the host code without a kernel or libusb.
 * Buses and devices live in std::list, so their addresses stay fixed while they are linked into
 * the libusb-style usb_bus and usb_device lists. A device joins those lists only after FindDevices
 * marks it scanned and Relink rebuilds the links. Open hands out a heap Handle cast to
 * usb_dev_handle. ControlMsg passes transfers to the device's EmulatedAnalyzer and advances the
 * optional ManualClock. Seam calls, claims and timeouts are recorded in order.
 */
#include "InProcessUsb.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "EmulatedAnalyzer.h"

InProcessUsb::InProcessUsb(ManualClock* clock) : clock_(clock) {}
InProcessUsb::~InProcessUsb() = default;

usb_bus* InProcessUsb::AddBus(const std::string& dirname)
{
    // The list keeps each bus at a fixed address, so the returned pointer and the prev/next links
    // stay valid as more buses are added. location is the 1-based position in the list: the first
    // bus gets 1.
    usb_bus& bus = buses_.emplace_back();
    std::snprintf(bus.dirname, sizeof bus.dirname, "%s", dirname.c_str());
    bus.location = static_cast<std::uint32_t>(buses_.size());
    Relink();
    return &bus;
}

struct usb_device* InProcessUsb::AddDevice(usb_bus* bus, std::uint16_t vendor, std::uint16_t product,
                                    EmulatedAnalyzer* analyzer)
{
    Device& d = devices_.emplace_back();
    d.entry.bus = bus;
    d.entry.descriptor.bLength = USB_DT_DEVICE_SIZE;
    d.entry.descriptor.bDescriptorType = USB_DT_DEVICE;
    d.entry.descriptor.idVendor = vendor;
    d.entry.descriptor.idProduct = product;
    d.analyzer = analyzer;
    // The count includes the device just added, so the first device on a bus is named "002", the
    // second "003". AddDevice does not relink: the device stays invisible until the next
    // FindDevices.
    const auto onBus = std::count_if(devices_.begin(), devices_.end(),
                                     [bus](const Device& x) { return x.entry.bus == bus; });
    std::snprintf(d.entry.filename, sizeof d.entry.filename, "%03d", static_cast<int>(onBus) + 1);
    return &d.entry;
}

void InProcessUsb::SetOpenFails(struct usb_device* device, bool fails) { Find(device)->openFails = fails; }
void InProcessUsb::SetNodeAccessible(struct usb_device* device, bool accessible) { Find(device)->accessible = accessible; }

int InProcessUsb::CountCalls(const std::string& name) const
{
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), name));
}

// Linear scan by address; a pointer not handed out by AddDevice gives nullptr. The const_cast lets
// const callers get a Device whose flags the setters change.
InProcessUsb::Device* InProcessUsb::Find(const struct usb_device* entry) const
{
    for (const Device& d : devices_)
        if (&d.entry == entry)
            return const_cast<Device*>(&d);
    return nullptr;
}

struct usb_device* InProcessUsb::DeviceOf(usb_dev_handle* handle) const
{
    // Handles are never freed before the bus is destroyed, so this also works for a closed handle.
    auto* h = reinterpret_cast<Handle*>(handle);
    return h != nullptr ? &h->device->entry : nullptr;
}

// Rebuilds the linked lists: every bus, and on each the devices found by the last scan.
void InProcessUsb::Relink()
{
    // Every link is rebuilt from scratch. bus.devices is reset first, so a bus without scanned
    // devices has an empty list. Devices keep the order in which AddDevice added them.
    usb_bus* prevBus = nullptr;
    for (usb_bus& bus : buses_) {
        bus.prev = prevBus;
        bus.next = nullptr;
        if (prevBus != nullptr)
            prevBus->next = &bus;
        prevBus = &bus;
        bus.devices = nullptr;
        struct usb_device* prevDev = nullptr;
        for (Device& d : devices_) {
            if (d.entry.bus != &bus || !d.scanned)
                continue;
            d.entry.prev = prevDev;
            d.entry.next = nullptr;
            if (prevDev != nullptr)
                prevDev->next = &d.entry;
            else
                bus.devices = &d.entry;
            prevDev = &d.entry;
        }
    }
}

void InProcessUsb::Init() { calls_.push_back("usb_init"); }

int InProcessUsb::FindBusses()
{
    calls_.push_back("usb_find_busses");
    return 0;
}

int InProcessUsb::FindDevices()
{
    calls_.push_back("usb_find_devices");
    // Returns how many devices the scan found for the first time: after two AddDevice calls the
    // first scan returns 2 and a second returns 0.
    int changes = 0;
    for (Device& d : devices_) {
        changes += d.scanned ? 0 : 1;
        d.scanned = true;
    }
    Relink();
    return changes;
}

usb_bus* InProcessUsb::GetBusses()
{
    calls_.push_back("usb_get_busses");
    return buses_.empty() ? nullptr : &buses_.front();
}

usb_dev_handle* InProcessUsb::Open(struct usb_device* device)
{
    calls_.push_back("usb_open");
    // Recorded before the checks, so failed opens show in Opened() too.
    opened_.push_back(device);
    Device* d = Find(device);
    if (d == nullptr || d->openFails)
        return nullptr;
    handles_.push_back(std::make_unique<Handle>(Handle{d, true}));
    return reinterpret_cast<usb_dev_handle*>(handles_.back().get());
}

int InProcessUsb::Close(usb_dev_handle* handle)
{
    calls_.push_back("usb_close");
    auto* h = reinterpret_cast<Handle*>(handle);
    // The Handle stays allocated, so later calls with it see open == false: ClaimInterface gives
    // -EBADF and ControlMsg gives -EPIPE.
    h->open = false;
    h->claimed = false;  // the kernel drops the claims of a closed file
    return 0;
}

bool InProcessUsb::Claimed(struct usb_device* device) const
{
    return std::any_of(handles_.begin(), handles_.end(),
                       [&](const auto& h) { return h->open && h->claimed && &h->device->entry == device; });
}

int InProcessUsb::ClaimInterface(usb_dev_handle* handle, int interface)
{
    auto* h = reinterpret_cast<Handle*>(handle);
    const std::string name = "claim " + std::to_string(interface);
    if (h == nullptr || !h->open) {
        claims_.push_back(name + " bad handle");
        return -EBADF;
    }
    // A handle that already holds the claim may claim again. Another open handle on the same
    // device holding it gives -EBUSY.
    if (!h->claimed && Claimed(&h->device->entry)) {
        claims_.push_back(name + " busy");
        return -EBUSY;
    }
    h->claimed = true;
    claims_.push_back(name);
    return 0;
}

int InProcessUsb::ReleaseInterface(usb_dev_handle* handle, int interface)
{
    auto* h = reinterpret_cast<Handle*>(handle);
    // Logged before the check, so failed releases show in Claims() too.
    claims_.push_back("release " + std::to_string(interface));
    if (h == nullptr || !h->open || !h->claimed)
        return -EINVAL;
    h->claimed = false;
    return 0;
}

int InProcessUsb::ControlMsg(usb_dev_handle* handle, int requestType, int request, int value, int index,
                             char* bytes, int size, int timeoutMs)
{
    calls_.push_back("usb_control_msg");
    timeouts_.push_back(timeoutMs);
    auto* h = reinterpret_cast<Handle*>(handle);
    // -EPIPE stays the answer when the handle is null or closed, the device has no analyzer, or
    // size does not fit wLength.
    int result = -EPIPE;
    if (h != nullptr && h->open && h->device->analyzer != nullptr && size >= 0 && size <= 0xFFFF)
        result = h->device->analyzer->HandleControl(
            static_cast<std::uint8_t>(requestType), static_cast<std::uint8_t>(request),
            static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(index),
            reinterpret_cast<std::uint8_t*>(bytes), static_cast<std::uint16_t>(size));
    // The clock moves on every transfer, failed ones included. A -ETIMEDOUT result costs the whole
    // timeout, e.g. 500 ms becomes 500000 µs; any other result costs TRANSFER_MICROS.
    if (clock_ != nullptr)
        clock_->Advance(result == -ETIMEDOUT ? std::int64_t{timeoutMs} * 1000 : TRANSFER_MICROS);
    return result;
}

bool InProcessUsb::DeviceNodeAccessible(const usb_bus*, const struct usb_device* device)
{
    return Find(device)->accessible;
}

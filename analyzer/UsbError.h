#pragma once
// libusb 0.1 reports a failed call as a negative errno. These names keep that code readable
// in diagnostics: "timeout", "stall", "no device", "busy", ...
#include <string>

// Name of a negative libusb result; "" for 0 or a positive count.
std::string UsbErrorName(int error);

// The outcome of one control transfer: a data-stage byte count, or libusb's error.
struct Transfer {
    int count = 0;  // bytes of the data stage; 0 when the transfer failed
    int error = 0;  // libusb's negative errno, 0 when the transfer went through

    bool Failed() const { return error != 0; }
    bool DeviceGone() const;
    bool TimedOut() const;
    // The channel's old single result: the byte count, or -1 on any failure.
    int Result() const { return error != 0 ? -1 : count; }
    static Transfer FromLibUsb(int result) { return result < 0 ? Transfer{0, result} : Transfer{result, 0}; }
};

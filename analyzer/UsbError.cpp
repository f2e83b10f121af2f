/*
 * Maps libusb 0.1's negative errno results to short names and gives Transfer its two error tests.
 */
#include "UsbError.h"

#include <cerrno>
#include <cstring>

std::string UsbErrorName(int error)
{
    // Negating turns -ETIMEDOUT into ETIMEDOUT; 0 gives "", and a positive count falls to the
    // default.
    switch (-error) {
    case 0:
        return "";
    case ETIMEDOUT:
        return "timeout";
    case EPIPE:
        return "stall";
    case ENODEV:
        return "no device";
    case EBUSY:
        return "busy";
    case EACCES:
    case EPERM:
        return "access denied";
    case EIO:
        return "I/O error";
    case EOVERFLOW:
        return "overflow";
    case ENOENT:
        return "not found";
    case EPROTO:
        return "protocol error";
    default:
        // Any other negative code takes the C library's strerror text.
        return error < 0 ? std::strerror(-error) : "";
    }
}

bool Transfer::DeviceGone() const { return error == -ENODEV; }
bool Transfer::TimedOut() const { return error == -ETIMEDOUT; }

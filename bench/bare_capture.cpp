// The transfers of one `tavrel-cli capture` with nothing around them: libusb 0.1 straight, the
// analyzer found and claimed, the time base, REQ_START, status polls until the analyzer is idle,
// then the 165 transfers of the read-back (164 chunks and REQ_READ_DONE). No file, no checks
// beyond the replies. bench_cli_capture runs it next to tavrel-cli under one emulator.
//
//   bare_capture [CAPTURES]
//
// With a count it takes that many captures one after another on the handle opened once, as
// `tavrel-cli capture --until` does, and prints how long they took together and how much of that
// was read-back (from the analyzer's idle state to the last transfer): the floor under the
// program's blind time (bench_cli_until).
#include <usb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
double MsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

int main(int argc, char** argv)
{
    const int captures = argc > 1 ? std::atoi(argv[1]) : 1;
    if (captures < 1) {
        std::fprintf(stderr, "usage: bare_capture [CAPTURES]\n");
        return 2;
    }
    constexpr int TYPE_IN = 0xC0, TIMEOUT = 5000;
    usb_init();
    usb_find_busses();
    usb_find_devices();
    usb_dev_handle* h = nullptr;
    for (usb_bus* bus = usb_get_busses(); bus != nullptr && h == nullptr; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev != nullptr && h == nullptr; dev = dev->next)
            if (dev->descriptor.idVendor == 0x03EB && dev->descriptor.idProduct == 0xC7B4)
                h = usb_open(dev);
    if (h == nullptr || usb_claim_interface(h, 0) < 0) {
        std::fprintf(stderr, "bare_capture: no analyzer\n");
        return 2;
    }
    char reply[8];
    static char samples[32768];
    // 6 MHz: timer count 0, prescaler code 1.
    while (usb_control_msg(h, TYPE_IN, 4, 0x0100, 0, reply, 4, TIMEOUT) != 1) {
    }
    const auto begun = std::chrono::steady_clock::now();
    double readBackMs = 0;
    for (int capture = 0; capture < captures; ++capture) {
        usb_control_msg(h, TYPE_IN, 1, 0, 0, reply, 4, TIMEOUT);
        while (usb_control_msg(h, TYPE_IN, 100, 0, 0, reply, 8, TIMEOUT) != 5 || reply[0] != 0) {
        }
        const auto idle = std::chrono::steady_clock::now();
        int value = 0;
        for (int offset = 0; offset < 32768; offset += 200) {
            const int length = 32768 - offset < 200 ? 32768 - offset : 200;
            usb_control_msg(h, TYPE_IN, 3, ++value, 0, samples + offset, length, TIMEOUT);
        }
        usb_control_msg(h, TYPE_IN, 6, value, 0, reply, 1, TIMEOUT);
        readBackMs += MsSince(idle);
    }
    if (argc > 1)
        std::printf("captures=%d total_ms=%.3f readback_ms=%.3f\n", captures, MsSince(begun), readBackMs);
    usb_release_interface(h, 0);
    usb_close(h);
    return 0;
}

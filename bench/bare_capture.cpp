// The transfers of one `tavrel-cli capture` with nothing around them: libusb 0.1 straight, the
// analyzer found and claimed, the time base, REQ_START, status polls until the analyzer is idle,
// then the 165 transfers of the read-back (164 chunks and REQ_READ_DONE). No file, no checks
// beyond the replies. bench_cli_capture runs it next to tavrel-cli under one emulator.
#include <usb.h>

#include <cstdio>

int main()
{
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
    usb_control_msg(h, TYPE_IN, 1, 0, 0, reply, 4, TIMEOUT);
    while (usb_control_msg(h, TYPE_IN, 100, 0, 0, reply, 8, TIMEOUT) != 5 || reply[0] != 0) {
    }
    int value = 0;
    for (int offset = 0; offset < 32768; offset += 200) {
        const int length = 32768 - offset < 200 ? 32768 - offset : 200;
        usb_control_msg(h, TYPE_IN, 3, ++value, 0, samples + offset, length, TIMEOUT);
    }
    usb_control_msg(h, TYPE_IN, 6, value, 0, reply, 1, TIMEOUT);
    usb_release_interface(h, 0);
    usb_close(h);
    return 0;
}

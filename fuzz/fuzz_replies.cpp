// Whatever the analyzer answers: every reply count (failures included) and every reply
// byte, through a fuzzer-chosen sequence of the operator's commands. The host must end
// every command, and the capture must hold exactly the bytes that arrived plus the
// earlier content of the rest.
//
// Input: byte 0 & 7 is the number of commands less one; one byte per command follows;
// then, for every transfer, one byte of reply count and the reply bytes. Count bytes:
// 0xFF a timeout, 0xFE a vanished device, 0xFD a full reply of wLength bytes, any other
// value that many bytes (at most wLength). Past the end of the input every transfer
// delivers one zero byte.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "WindowTexts.h"
#include "FormLogic.h"
#include "fuzz/FuzzCheck.h"
#include "RecordingWindow.h"
#include "support/ForwardingUsb.h"

namespace {

// A bus with one analyzer whose every answer comes from the fuzzer's bytes.
class ScriptedUsb final : public UsbApi {
public:
    ScriptedUsb(const std::uint8_t* data, std::size_t size, ManualClock& clock) : data_(data), size_(size), clock_(clock)
    {
        std::snprintf(bus_.dirname, sizeof bus_.dirname, "001");
        std::snprintf(device_.filename, sizeof device_.filename, "002");
        device_.bus = &bus_;
        device_.descriptor.idVendor = ANALYZER_VID;
        device_.descriptor.idProduct = ANALYZER_PID;
        bus_.devices = &device_;
    }

    // What the last chunk request delivered: its offset in the capture is known to the test.
    std::vector<std::uint8_t> lastDelivered;
    int transfers = 0;

    void Init() override {}
    int FindBusses() override { return 1; }
    int FindDevices() override { return 1; }
    usb_bus* GetBusses() override { return &bus_; }
    usb_dev_handle* Open(struct usb_device*) override { return reinterpret_cast<usb_dev_handle*>(&handle_); }
    int Close(usb_dev_handle*) override { return 0; }
    int ClaimInterface(usb_dev_handle*, int) override { return 0; }
    int ReleaseInterface(usb_dev_handle*, int) override { return 0; }
    bool DeviceNodeAccessible(const usb_bus*, const struct usb_device*) override { return true; }

    int ControlMsg(usb_dev_handle*, int, int, int, int, char* bytes, int length, int timeoutMs) override
    {
        ++transfers;
        lastDelivered.clear();
        if (pos_ >= size_) {
            clock_.Advance(1000);
            if (length < 1)
                return 0;
            bytes[0] = 0;
            lastDelivered.push_back(0);
            return 1;
        }
        const std::uint8_t countByte = Next();
        if (countByte == 0xFF || countByte == 0xFE) {
            clock_.Advance(countByte == 0xFF ? std::int64_t{timeoutMs} * 1000 : 1000);
            return countByte == 0xFF ? -110 : -19;
        }
        clock_.Advance(1000);
        const int count = countByte == 0xFD ? length : std::min<int>(countByte, length);
        for (int i = 0; i < count; ++i) {
            bytes[i] = static_cast<char>(Next());
            lastDelivered.push_back(static_cast<std::uint8_t>(bytes[i]));
        }
        return count;
    }

private:
    std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    ManualClock& clock_;
    usb_bus bus_{};
    struct usb_device device_{};
    int handle_ = 0;
};

// Wraps the bus to check the read-back: every chunk lands at its own offset.
class CheckingUsb final : public ForwardingUsb {
public:
    explicit CheckingUsb(ScriptedUsb& inner) : ForwardingUsb(inner), inner_(inner) {}
    // The capture the read-back writes into, owned by the logic.
    const ScreenCapture* state = nullptr;
    SampleArray expected{};
    int chunk = 0;

    int ControlMsg(usb_dev_handle* h, int type, int request, int value, int index, char* bytes, int length,
                   int timeoutMs) override
    {
        if (request == REQ_READ_CHUNK) {
            // The reply area is the screen's picture at the chunk's fixed offset.
            FUZZ_CHECK(reinterpret_cast<const std::uint8_t*>(bytes) ==
                       state->Picture().data() + chunk * READ_CHUNK_SIZE);
            FUZZ_CHECK(length == std::min(READ_CHUNK_SIZE, SAMPLE_COUNT - chunk * READ_CHUNK_SIZE));
        }
        const int result = inner_.ControlMsg(h, type, request, value, index, bytes, length, timeoutMs);
        if (request == REQ_READ_CHUNK) {
            std::copy(inner_.lastDelivered.begin(), inner_.lastDelivered.end(),
                      expected.begin() + chunk * READ_CHUNK_SIZE);
            ++chunk;
        }
        return result;
    }

private:
    ScriptedUsb& inner_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const int commandCount = (data[0] & 7) + 1;
    if (size < 1 + static_cast<std::size_t>(commandCount))
        return 0;
    const std::uint8_t* commands = data + 1;
    ManualClock clock;
    ScriptedUsb scripted(data + 1 + commandCount, size - 1 - commandCount, clock);
    RecordingWindow window;
    CheckingUsb checking(scripted);
    FormLogic logic(window, checking, clock);
    checking.state = &logic.screen;
    window.onEntryChanged = [&] { logic.sampling.PreviewEntry(); };
    window.onScrollChanged = [&] { logic.view.Redraw(); };

    logic.device.Connect();
    FUZZ_CHECK(logic.device.Connected());

    for (int c = 0; c < commandCount; ++c) {
        const std::int64_t start = clock.NowMicros();
        const std::size_t logBefore = window.log.size();
        const std::size_t messagesBefore = window.messages.size();
        const bool connectedBefore = logic.device.Connected();
        // A command that finds the analyzer gone adds one line that says so.
        const auto disconnectLines = [&] { return connectedBefore && !logic.device.Connected() ? 1u : 0u; };
        switch (commands[c] % 6) {
        case 0:
            logic.capture.Start();
            FUZZ_CHECK(window.log.size() == logBefore + disconnectLines() && window.messages.size() == messagesBefore);
            break;
        case 1: {
            checking.chunk = 0;
            checking.expected = logic.screen.Picture();
            window.progressPositions.clear();
            logic.capture.ReadBack();
            // Every chunk is asked for, unless the analyzer went away or stopped answering.
            FUZZ_CHECK(checking.chunk == 164 || !connectedBefore || disconnectLines() == 1 ||
                       logic.screen.Recording().failedChunks.size() >= 3);
            // Exactly the bytes that arrived, and the earlier content everywhere else.
            FUZZ_CHECK(logic.screen.Picture() == checking.expected);
            FUZZ_CHECK(std::equal(checking.expected.begin(), checking.expected.end(),
                                  logic.screen.Recording().units.begin(), logic.screen.Recording().units.end()));
            FUZZ_CHECK(window.progressMax == SAMPLE_COUNT && window.progressPosition() == SAMPLE_COUNT);
            FUZZ_CHECK(window.log.size() - logBefore <= 1 + disconnectLines());
            break;
        }
        case 2:
            logic.capture.ReportStatus();
            FUZZ_CHECK(window.log.size() - logBefore <= 1 + disconnectLines());
            FUZZ_CHECK(window.messages.size() - messagesBefore <= 1);
            break;
        case 3:
            logic.capture.RunMemoryTest();
            break;
        case 4:
            logic.sampling.ApplySampling();
            break;
        case 5:
            logic.view.Redraw();
            logic.filter.RemoveGlitches();
            break;
        }
        // Every command ends within its bound: the repeated requests within their time limit
        // plus one last transfer's timeout, the read-back within its 165 transfers.
        const std::int64_t transferMax = std::int64_t{USB_TIMEOUT_MS} * 1000 + 1000;
        const std::int64_t limit = commands[c] % 6 == 1 ? (READ_CHUNK_COUNT + 1) * transferMax
                                                        : MEMTEST_BOUND.timeLimitMicros + transferMax;
        FUZZ_CHECK(clock.NowMicros() - start <= limit);
    }
    return 0;
}

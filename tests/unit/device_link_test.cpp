// Finding and opening the analyzer on the buses, and the one channel for vendor requests.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "DeviceLink.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"
#include "RecordingWindow.h"

namespace {

using Message = RecordingWindow::Message;

// Fixture joining one emulated analyzer, an in-process USB stub and a recording window to a
// DeviceLink. Members are built in the order they are declared, so the clock exists before the
// analyzer and the stub that take it, and the link comes after the stub and window it is handed.
// Time moves only when a test advances the shared clock.
struct DeviceLinkTest : ::testing::Test {
    ManualClock clock;
    EmulatedAnalyzer analyzer{clock};
    InProcessUsb usb{&clock};
    RecordingWindow window;
    DeviceLink link{usb, window};

    // Runs the link's full connect path, which also reports to the window, and returns the
    // session's handle. The handle is null when nothing was opened, so a test can check success
    // with one comparison.
    usb_dev_handle* Connect()
    {
        link.Connect();
        return link.Session().Handle();
    }
    // The failure outcome the tests expect: exactly one message box with the not-connected text
    // and error title, the connect button enabled again for a retry, and no handle kept.
    void ExpectNotConnectedMessage()
    {
        EXPECT_EQ(window.messages, (std::vector<Message>{{"硬件未连接", "错误"}}));
        EXPECT_TRUE(window.connectEnabled);
        EXPECT_EQ(link.Session().Handle(), nullptr);
    }
};

// One device on a bus layout: which bus, its IDs, and its name in the row.
struct Dev {
    // Index into the row's list of buses, not a bus name; it must be below the row's bus count
    // because it indexes the buses vector directly.
    int bus;
    std::uint16_t vendor, product;
};

// The buses are walked in the order they were added, and the devices on each bus in the order they
// were added. The first device with both vendor 0x03EB and product 0xC7B4 is opened; neither ID
// alone is enough. In "two analyzers on two buses" the device added second is opened, because it
// sits on the first bus.
TEST_F(DeviceLinkTest, FirstMatchingDeviceInBusOrderIsOpened)
{
    struct Row {
        const char* what;
        int buses;
        std::vector<Dev> devices;
        int opened;  // index into devices, -1: none
    };
    const Row rows[] = {
        {"analyzer alone", 1, {{0, 0x03EB, 0xC7B4}}, 0},
        {"after another vendor's device", 1, {{0, 0x046D, 0xC52B}, {0, 0x03EB, 0xC7B4}}, 1},
        {"0x03EB with another product is skipped", 1, {{0, 0x03EB, 0x2104}, {0, 0x03EB, 0xC7B4}}, 1},
        {"on the third bus", 3, {{0, 0x1D6B, 0x0002}, {1, 0x03EB, 0x6124}, {2, 0x03EB, 0xC7B4}}, 2},
        {"two analyzers on two buses: the first bus wins", 2, {{1, 0x03EB, 0xC7B4}, {0, 0x03EB, 0xC7B4}}, 1},
        {"two analyzers on one bus: the first device wins", 1, {{0, 0x03EB, 0xC7B4}, {0, 0x03EB, 0xC7B4}}, 0},
        {"only a 0x03EB device with another product", 1, {{0, 0x03EB, 0xC7B5}}, -1},
        {"the right product ID of another vendor", 1, {{0, 0x03EC, 0xC7B4}}, -1},
        {"empty buses", 2, {}, -1},
        {"no bus at all", 0, {}, -1},
    };
    // Each row builds its own clock, stub, window and link, so devices opened and calls recorded
    // in one row cannot carry into the next. The fixture's members are not used in this test.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ManualClock rowClock;
        InProcessUsb rowUsb{&rowClock};
        RecordingWindow rowWindow;
        DeviceLink rowLink{rowUsb, rowWindow};
        std::vector<usb_bus*> buses;
        // Three buses are named "001", "002" and "003".
        for (int b = 0; b < row.buses; ++b)
            buses.push_back(rowUsb.AddBus("00" + std::to_string(b + 1)));
        std::vector<struct usb_device*> devices;
        for (const Dev& d : row.devices)
            devices.push_back(rowUsb.AddDevice(buses[static_cast<std::size_t>(d.bus)], d.vendor, d.product));

        // ConnectDevice returns 0 when it opened a device and 1 when none matched. For example,
        // "on the third bus" opens devices[2] and yields 0, while "empty buses" yields 1.
        EXPECT_EQ(rowLink.ConnectDevice(), row.opened >= 0 ? 0 : 1);
        if (row.opened >= 0) {
            // Opened holds each device an open was attempted on. A single entry shows the search
            // stopped at the first match, even in the rows with a second analyzer.
            EXPECT_EQ(rowUsb.Opened(), (std::vector<struct usb_device*>{devices[static_cast<std::size_t>(row.opened)]}));
            EXPECT_EQ(rowUsb.DeviceOf(rowLink.Session().Handle()), devices[static_cast<std::size_t>(row.opened)]);
        } else {
            EXPECT_TRUE(rowUsb.Opened().empty());
            EXPECT_EQ(rowLink.Session().Handle(), nullptr);
        }
    }
}

// A successful connect greys out the connect button and shows no message or log line. The call
// list fixes the scan order: init, find busses, find devices, get busses, then a single open.
TEST_F(DeviceLinkTest, SuccessfulConnectionDisablesTheButtonSilently)
{
    usb_bus* bus = usb.AddBus("001");
    usb.AddDevice(bus, ANALYZER_VID, ANALYZER_PID, &analyzer);
    ASSERT_NE(Connect(), nullptr);
    EXPECT_FALSE(window.connectEnabled);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.log.empty());
    EXPECT_EQ(usb.Calls(), (std::vector<std::string>{"usb_init", "usb_find_busses", "usb_find_devices",
                                                     "usb_get_busses", "usb_open"}));
    // No configuration, interface or other traffic on connecting.
    EXPECT_TRUE(analyzer.Requests().empty());
}

// When opening the first matching device fails, the second analyzer on the bus is not tried, since
// Opened holds only the first. The not-connected message is shown. A log line mentioning udev
// appears only when the device node is not accessible.
TEST_F(DeviceLinkTest, FailedOpenReportsNotConnectedAndExplainsMissingPermission)
{
    struct Row {
        const char* what;
        bool accessible;
        std::size_t logLines;
    };
    const Row rows[] = {
        {"open fails on an accessible node", true, 0},
        {"open fails, node not accessible", false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        InProcessUsb rowUsb;
        RecordingWindow rowWindow;
        DeviceLink rowLink{rowUsb, rowWindow};
        usb_bus* bus = rowUsb.AddBus("001");
        struct usb_device* first = rowUsb.AddDevice(bus, ANALYZER_VID, ANALYZER_PID);
        rowUsb.AddDevice(bus, ANALYZER_VID, ANALYZER_PID);  // a second analyzer is not tried
        rowUsb.SetOpenFails(first, true);
        rowUsb.SetNodeAccessible(first, row.accessible);

        rowLink.Connect();
        EXPECT_EQ(rowWindow.messages, (std::vector<Message>{{"硬件未连接", "错误"}}));
        EXPECT_TRUE(rowWindow.connectEnabled);
        EXPECT_EQ(rowLink.Session().Handle(), nullptr);
        EXPECT_EQ(rowUsb.Opened(), (std::vector<struct usb_device*>{first}));
        ASSERT_EQ(rowWindow.log.size(), row.logLines);
        if (row.logLines > 0) {
            EXPECT_NE(rowWindow.log[0].find("udev"), std::string::npos) << rowWindow.log[0];
        }

        // Close after a failed open makes no usb_close call, since no handle was kept.
        rowLink.Close();
        EXPECT_EQ(rowUsb.CountCalls("usb_close"), 0);
    }
}

// Each attempt starts again from usb_init instead of reusing an earlier scan, so a device added
// between attempts is found. The first two attempts see only a 0x03EB device with product 0x0001,
// and each shows one message.
TEST_F(DeviceLinkTest, RetryRescansFromInitAndConnectsOnceThePlugIsIn)
{
    usb_bus* bus = usb.AddBus("001");
    usb.AddDevice(bus, ANALYZER_VID, 0x0001);
    const std::vector<std::string> scan{"usb_init", "usb_find_busses", "usb_find_devices", "usb_get_busses"};

    EXPECT_EQ(Connect(), nullptr);
    EXPECT_EQ(Connect(), nullptr);
    EXPECT_EQ(window.messages.size(), 2u);
    EXPECT_TRUE(window.connectEnabled);
    std::vector<std::string> twice = scan;
    twice.insert(twice.end(), scan.begin(), scan.end());
    EXPECT_EQ(usb.Calls(), twice);

    struct usb_device* plugged = usb.AddDevice(bus, ANALYZER_VID, ANALYZER_PID, &analyzer);
    EXPECT_NE(Connect(), nullptr);
    EXPECT_EQ(usb.DeviceOf(link.Session().Handle()), plugged);
    EXPECT_FALSE(window.connectEnabled);
    EXPECT_EQ(window.messages.size(), 2u);
    // The two failed attempts made four calls each, so the third attempt's calls start at index 8:
    // the same four scan calls followed by the open.
    const std::vector<std::string> third(usb.Calls().begin() + 8, usb.Calls().end());
    std::vector<std::string> expected = scan;
    expected.push_back("usb_open");
    EXPECT_EQ(third, expected);
}

// Close with no handle, either before any connect or after one that found nothing, makes no
// usb_close call. After a real connect it makes exactly one, and that is the last recorded call.
TEST_F(DeviceLinkTest, FormDestroyClosesOnlyAnOpenHandle)
{
    link.Close();
    EXPECT_EQ(usb.CountCalls("usb_close"), 0);
    Connect();  // nothing plugged in
    link.Close();
    EXPECT_EQ(usb.CountCalls("usb_close"), 0);

    usb.AddDevice(usb.AddBus("001"), ANALYZER_VID, ANALYZER_PID, &analyzer);
    ASSERT_NE(Connect(), nullptr);
    link.Close();
    EXPECT_EQ(usb.CountCalls("usb_close"), 1);
    EXPECT_EQ(usb.Calls().back(), "usb_close");
}

// SetUp plugs the emulated analyzer onto a fresh bus and connects, aborting the test if no handle
// was obtained, so each request in these tests reaches the analyzer.
struct VendorRequestTest : DeviceLinkTest {
    void SetUp() override
    {
        usb.AddDevice(usb.AddBus("001"), ANALYZER_VID, ANALYZER_PID, &analyzer);
        ASSERT_NE(Connect(), nullptr);
    }
};

// The four parameter bytes are packed as byte 0 low and byte 1 high of wValue, then byte 2 low and
// byte 3 high of wIndex. For example, {0x2A, 0x9C, 0x34, 0x12} gives wValue 0x9C2A and wIndex
// 0x1234. The direction selects bmRequestType 0xC0 for IN and 0x40 for OUT. The length goes into
// wLength unchanged, and each transfer gets timeout 5000.
TEST_F(VendorRequestTest, SetupPacketIsPackedFromTheArguments)
{
    struct Row {
        std::uint8_t direction, request;
        SetupParams params;
        int length;
        std::uint8_t type;
        std::uint16_t wValue, wIndex;
    };
    const Row rows[] = {
        {DIR_IN, REQ_SET_TIMEBASE, {0x03, 0x01, 0x00, 0x00}, 4, 0xC0, 0x0103, 0x0000},
        {DIR_IN, REQ_READ_CHUNK, {0xFF, 0x00, 0x00, 0x00}, 200, 0xC0, 0x00FF, 0x0000},
        {DIR_IN, REQ_READ_CHUNK, {0x2A, 0x9C, 0x34, 0x12}, 168, 0xC0, 0x9C2A, 0x1234},
        {DIR_IN, REQ_READ_DONE, {0x00, 0x00, 0xFF, 0x80}, 1, 0xC0, 0x0000, 0x80FF},
        {DIR_IN, REQ_STATUS, {0, 0, 0, 0}, 8, 0xC0, 0, 0},
        {DIR_IN, REQ_MEMTEST, {0, 0, 0, 0}, 8, 0xC0, 0, 0},
        {DIR_OUT, REQ_START, {0x01, 0x02, 0x03, 0x04}, 4, 0x40, 0x0201, 0x0403},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        // 256 bytes covers the largest length in the rows, which is 200.
        std::uint8_t buffer[256] = {};
        link.UsbVendorRequest(row.direction, row.request, row.params, buffer, row.length);
        // The analyzer records every request, so after row i there are i + 1 entries and the
        // newest belongs to this row.
        ASSERT_EQ(analyzer.Requests().size(), i + 1);
        const WireRequest& sent = analyzer.Requests().back();
        EXPECT_EQ(sent.bmRequestType, row.type);
        EXPECT_EQ(sent.bRequest, row.request);
        EXPECT_EQ(sent.wValue, row.wValue);
        EXPECT_EQ(sent.wIndex, row.wIndex);
        EXPECT_EQ(sent.wLength, row.length);
        EXPECT_EQ(usb.ControlTimeouts().back(), 5000);
    }
}

// Any negative transfer result (timeout, stall or device gone) comes back as -1. Zero and positive
// byte counts pass through unchanged.
TEST_F(VendorRequestTest, ResultIsTheByteCountOrMinusOne)
{
    struct Row {
        const char* what;
        InjectedReply reply;
        int expected;
    };
    const Row rows[] = {
        {"timeout", {-ETIMEDOUT, false}, -1},
        {"stall", {-EPIPE, false}, -1},
        {"device gone", {-ENODEV, false}, -1},
        {"zero bytes", {0, false}, 0},
        {"short reply", {3, true}, 3},
        {"full reply", {5, true}, 5},
    };
    for (const Row& row : rows) {
        // RequestCount is the index the next request will receive, so the injected reply lands on
        // exactly this row's status request.
        analyzer.InjectReply(analyzer.RequestCount(), row.reply);
        std::uint8_t buffer[8] = {};
        EXPECT_EQ(link.UsbVendorRequest(DIR_IN, REQ_STATUS, {}, buffer, 8), row.expected) << row.what;
        // A device gone from the bus is closed; it is connected again as after a replug.
        if (!link.Connected()) {
            ASSERT_NE(Connect(), nullptr) << row.what;
        }
    }
    // The reply's bytes reach the caller's buffer.
    analyzer.SetTriggerDelayMicros(1'000'000);
    std::uint8_t buffer[8] = {};
    // A start with a one-second trigger delay leaves the analyzer armed, so the status read that
    // follows has a known first byte.
    link.UsbVendorRequest(DIR_IN, REQ_START, {}, buffer, 4);
    // The status reply is five bytes, so asking for 8 returns 5.
    EXPECT_EQ(link.UsbVendorRequest(DIR_IN, REQ_STATUS, {}, buffer, 8), 5);
    EXPECT_EQ(buffer[0], STATE_ARMED);
}

// Before any connect, requests return -1 without calling usb_control_msg. The analyzer sees
// nothing, and the caller's buffer keeps its 0x5A.
TEST_F(DeviceLinkTest, WithoutAnOpenHandleNothingReachesTheBus)
{
    usb.AddDevice(usb.AddBus("001"), ANALYZER_VID, ANALYZER_PID, &analyzer);
    std::uint8_t buffer[8] = {0x5A};
    EXPECT_EQ(link.UsbVendorRequest(DIR_IN, REQ_STATUS, {}, buffer, 8), -1);
    EXPECT_EQ(link.UsbVendorRequest(DIR_IN, REQ_START, {}, buffer, 4), -1);
    EXPECT_EQ(usb.CountCalls("usb_control_msg"), 0);
    EXPECT_TRUE(analyzer.Requests().empty());
    EXPECT_EQ(buffer[0], 0x5A);
}

}  // namespace

// tavrel-emulator: puts the emulated analyzer on a mocked USB bus under the real libusb.
//
// A umockdev testbed gets one device node, /dev/bus/usb/001/002, whose content is the
// analyzer's device and configuration descriptors (libusb 0.1 reads them from the node);
// every USBDEVFS_CONTROL on it is answered by one EmulatedAnalyzer running on real time.
// The given command runs with the umockdev preload, so its libusb sees the analyzer.
//
//   tavrel-emulator [options] -- command [args...]
#include <sys/ioctl.h>
// sys/ioctl.h first: the USBDEVFS_* constants need its macros.
#include <linux/usbdevice_fs.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <umockdev.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "EmulatedAnalyzer.h"
#include "PeerProcess.h"

// Passed to posix_spawnp, so the command inherits this process's environment, including the
// LD_PRELOAD and ASAN_OPTIONS set just before.
extern char** environ;

namespace {

// Must agree with BUSNUM 001 and DEVNUM 002 in DeviceRecord and with devnum 2 in the
// USBDEVFS_CONNECTINFO answer.
constexpr const char* DEVICE_NODE = "/dev/bus/usb/001/002";
// The device's sysfs path in the testbed, the "P:" line of DeviceRecord.
constexpr const char* SYSFS_PATH = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
// A product of the same vendor that is not the analyzer, for --no-analyzer.
constexpr std::uint16_t OTHER_PRODUCT = 0x2104;

// Command-line settings. -1 leaves the firmware's default in place, markEvery 0 means no marks,
// and command ends with a null pointer as posix_spawnp needs.
struct Options {
    std::string requestLog;
    long triggerDelayMs = -1;
    long memtestMs = -1;
    bool memtestNever = false;
    long unplugAt = -1;
    long markEvery = 0;
    long timeoutDelayMs = 5000;
    bool noAnalyzer = false;
    // Request number and reply for each --fail, --short and --reply, in command-line order;
    // scripts holds request code and counts for each --script.
    std::vector<std::pair<std::size_t, InjectedReply>> injected;
    std::vector<std::pair<std::uint8_t, std::vector<int>>> scripts;
    std::vector<char*> command;
};

void Usage(std::FILE* out)
{
    std::fputs(
        "Usage: tavrel-emulator [options] -- command [args...]\n"
        "Runs command with an emulated logic analyzer (USB 03eb:c7b4) at /dev/bus/usb/001/002,\n"
        "served through umockdev to the real libusb. Exits with the command's exit code.\n"
        "\n"
        "Options:\n"
        "  --request-log FILE      append one line per control request, e.g. \"C0 04 0103 0000 0004 1\"\n"
        "                          (bmRequestType bRequest wValue wIndex wLength in hex, result in decimal)\n"
        "  --trigger-delay-ms N    time the analyzer waits for the trigger after REQ_START (default 50)\n"
        "  --memtest-ms N          duration of the memory test (default 300)\n"
        "  --memtest-never         the memory test never finishes\n"
        "  --unplug-at N           request N (counting from 0) and every later one fail with ENODEV\n"
        "  --fail N:ERR            request N fails with ERR: ETIMEDOUT, ENODEV or EPIPE; the analyzer\n"
        "                          still acts on it (the reply is lost)\n"
        "  --short N:COUNT         request N returns COUNT bytes of the analyzer's reply\n"
        "  --reply N:HEX           request N returns these bytes instead of the analyzer's reply\n"
        "                          (e.g. --reply 0:FF00000000; at most wLength of them arrive)\n"
        "  --script CODE:C1,C2,..  the next requests with request code CODE (decimal) return C1, C2, ...\n"
        "                          bytes (negative: that errno, e.g. -110), then the analyzer answers again\n"
        "  --timeout-delay-ms N    how long a failing ETIMEDOUT transfer takes (default 5000)\n"
        "  --mark-every N          every N-th capture carries D6 and D7 low together for 16 samples\n"
        "                          from sample 1000 on, which no other capture holds (D6=fall,D7=0)\n"
        "  --no-analyzer           the bus holds only a 03eb:2104 device, no analyzer\n"
        "  --help                  show this text\n",
        out);
}

// Exits with status 2 and the usage text on stderr; [[noreturn]] lets parsers call it in paths
// that must return a value.
[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "tavrel-emulator: %s\n", message.c_str());
    Usage(stderr);
    std::exit(2);
}

// Decimal only. Empty text, trailing characters ("12x") and values outside long (errno ERANGE) all
// stop the program.
long ParseLong(const std::string& text, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0)
        Fail(std::string("bad number for ") + what + ": " + text);
    return v;
}

// "N:REST" -> N, REST
std::pair<std::size_t, std::string> SplitRequest(const std::string& text, const char* what)
{
    // Splits at the first colon, so "3:1:2" gives 3 and "1:2"; N must be a non-negative decimal.
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        Fail(std::string(what) + " needs N:VALUE, got " + text);
    const long n = ParseLong(text.substr(0, colon), what);
    if (n < 0)
        Fail(std::string(what) + ": negative request number");
    return {static_cast<std::size_t>(n), text.substr(colon + 1)};
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    // i is shared with the value lambda, which steps past an option's value, so the loop's ++i
    // lands on the next option.
    int i = 1;
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc)
            Fail(std::string(name) + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Everything after "--" is the command, even words that look like options. Without "--"
        // the command's first word is rejected as an unknown option.
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            std::exit(0);
        } else if (a == "--request-log") {
            o.requestLog = value("--request-log");
        } else if (a == "--trigger-delay-ms") {
            o.triggerDelayMs = ParseLong(value("--trigger-delay-ms"), "--trigger-delay-ms");
        } else if (a == "--memtest-ms") {
            o.memtestMs = ParseLong(value("--memtest-ms"), "--memtest-ms");
        } else if (a == "--memtest-never") {
            o.memtestNever = true;
        } else if (a == "--unplug-at") {
            o.unplugAt = ParseLong(value("--unplug-at"), "--unplug-at");
        } else if (a == "--timeout-delay-ms") {
            o.timeoutDelayMs = ParseLong(value("--timeout-delay-ms"), "--timeout-delay-ms");
        } else if (a == "--mark-every") {
            o.markEvery = ParseLong(value("--mark-every"), "--mark-every");
        } else if (a == "--no-analyzer") {
            o.noAnalyzer = true;
        } else if (a == "--fail") {
            const auto [n, err] = SplitRequest(value("--fail"), "--fail");
            int e = 0;
            if (err == "ETIMEDOUT")
                e = ETIMEDOUT;
            else if (err == "ENODEV")
                e = ENODEV;
            else if (err == "EPIPE")
                e = EPIPE;
            else
                Fail("--fail: unknown error " + err);
            // A failed request writes nothing (withData false) and returns the negated errno, e.g.
            // --fail 3:ENODEV answers request 3 with -ENODEV.
            o.injected.push_back({n, InjectedReply{-e, false, {}}});
        } else if (a == "--short") {
            const auto [n, count] = SplitRequest(value("--short"), "--short");
            const long c = ParseLong(count, "--short");
            if (c < 0)
                Fail("--short: negative count");
            // The firmware's own reply, cut to c bytes.
            o.injected.push_back({n, InjectedReply{static_cast<int>(c), true, {}}});
        } else if (a == "--reply") {
            const auto [n, hex] = SplitRequest(value("--reply"), "--reply");
            std::vector<std::uint8_t> bytes;
            // Odd lengths and non-hex characters are rejected before stoul can throw; an empty
            // value is accepted and gives a 0-byte reply.
            if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                Fail("--reply: bytes must be pairs of hex digits");
            for (std::size_t k = 0; k < hex.size(); k += 2)
                bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(k, 2), nullptr, 16)));
            // The result is the number of bytes given, e.g. "FF00000000" gives 5 bytes and result
            // 5.
            o.injected.push_back({n, InjectedReply{static_cast<int>(bytes.size()), true, bytes}});
        } else if (a == "--script") {
            const auto [code, list] = SplitRequest(value("--script"), "--script");
            // Request codes are single bytes, so 256 and above cannot match any request.
            if (code > 255)
                Fail("--script: request code above 255");
            std::vector<int> counts;
            std::size_t start = 0;
            // Splits at commas, so "4,1" gives {4, 1}. The <= condition still parses a final empty
            // item, so "4," and an empty list fail in ParseLong instead of being dropped.
            while (start <= list.size()) {
                const auto comma = list.find(',', start);
                const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                counts.push_back(static_cast<int>(ParseLong(item, "--script")));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            o.scripts.push_back({static_cast<std::uint8_t>(code), counts});
        } else {
            Fail("unknown option " + std::string(a));
        }
    }
    // The pointers point into argv, which lives until main returns.
    for (; i < argc; ++i)
        o.command.push_back(argv[i]);
    if (o.command.empty())
        Fail("no command given after --");
    // posix_spawnp takes a null-terminated argument vector.
    o.command.push_back(nullptr);
    return o;
}

// Descriptors as the node's content: device descriptor, then the configuration with one
// vendor-class interface that has no endpoint besides the default control pipe.
std::string DescriptorHex(std::uint16_t product)
{
    // The 36 bytes below become the node's content. The product id is stored low byte first, e.g.
    // 0x2104 gives 04 21.
    const std::uint8_t bytes[] = {
        // device: USB 2.0, class per interface, max packet 64, 03eb:product, bcdDevice 1.00, no strings, 1 config
        18, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 64, 0xEB, 0x03,
        static_cast<std::uint8_t>(product & 0xFF), static_cast<std::uint8_t>(product >> 8),
        0x00, 0x01, 0, 0, 0, 1,
        // configuration: total length 18, 1 interface, value 1, bus powered, 100 mA
        9, 0x02, 18, 0, 1, 1, 0, 0x80, 50,
        // interface 0: no endpoints, vendor-specific class
        9, 0x04, 0, 0, 0, 0xFF, 0x00, 0x00, 0,
    };
    std::string hex;
    char two[3];
    for (std::uint8_t b : bytes) {
        // A three-byte buffer holds two hex digits and the terminating NUL.
        std::snprintf(two, sizeof two, "%02X", b);  // umockdev wants upper case
        hex += two;
    }
    return hex;
}

std::string DeviceRecord(std::uint16_t product)
{
    char ids[64];
    // PRODUCT takes the id as unpadded lower-case hex, idProduct takes four digits: 0x2104 gives
    // "3eb/2104/100" and "2104".
    std::snprintf(ids, sizeof ids, "E: PRODUCT=3eb/%x/100\nA: idVendor=03eb\nA: idProduct=%04x\n", product, product);
    // A record in umockdev's text format: "P:" the sysfs path, "N:" the device node with its
    // content in hex, "E:" uevent properties, "A:" sysfs attributes.
    return std::string("P: ") + SYSFS_PATH + "\n" +
           "N: bus/usb/001/002=" + DescriptorHex(product) + "\n" +
           "E: DEVNAME=" + DEVICE_NODE + "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_device\n"
           "E: BUSNUM=001\n"
           "E: DEVNUM=002\n" +
           ids +
           "A: bcdDevice=0100\n"
           "A: bDeviceClass=00\n"
           "A: bNumConfigurations=1\n"
           "A: busnum=1\n"
           "A: devnum=2\n"
           "A: speed=12\n";
}

// Everything the ioctl handler needs; touched only on umockdev's handler thread once running.
struct Host {
    // Members are built in declaration order, so the clock exists before the analyzer that keeps a
    // reference to it.
    SteadyClock clock;
    EmulatedAnalyzer analyzer{clock};
    std::FILE* log = nullptr;
    unsigned timeoutDelayMs = 5000;
    // The connection that holds interface 0, as the kernel's claim would: every open of the node
    // is its own connection to this handler, so two programs (or two opens) are told apart. A
    // reference is held, so that it can still be asked whether it is connected.
    UMockdevIoctlClient* claimedBy = nullptr;
    // The sockets met so far, so that each new connection finds the program behind it.
    std::set<ino_t> seenSockets;
};

// The program behind a connection, kept on the connection itself.
constexpr const char* PEER_PID_KEY = "tavrel-peer-pid";

// Writes only the newest request; HandleControl clears the list after each call, so it never holds
// more than one. The flush keeps every line in the file even if the emulator is killed.
void LogRequest(Host& host)
{
    if (host.log == nullptr || host.analyzer.Requests().empty())
        return;
    const WireRequest& r = host.analyzer.Requests().back();
    std::fprintf(host.log, "%02X %02X %04X %04X %04X %d\n", r.bmRequestType, r.bRequest, r.wValue, r.wIndex,
                 r.wLength, r.result);
    std::fflush(host.log);
}

// Keeps the client and its resolved data referenced until the delayed answer is sent.
struct DelayedCompletion {
    UMockdevIoctlClient* client;
    std::vector<UMockdevIoctlData*> data;
    int err;
};

// Takes ownership of the DelayedCompletion, answers -1 with the stored errno, then drops the
// references. G_SOURCE_REMOVE makes the timeout fire only once.
gboolean CompleteLater(gpointer p)
{
    std::unique_ptr<DelayedCompletion> d(static_cast<DelayedCompletion*>(p));
    umockdev_ioctl_client_complete(d->client, -1, d->err);
    for (UMockdevIoctlData* x : d->data)
        g_object_unref(x);
    g_object_unref(d->client);
    return G_SOURCE_REMOVE;
}

void HandleControl(Host& host, UMockdevIoctlClient* client)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    // The ioctl argument is a pointer into the calling program; resolving it copies the
    // usbdevfs_ctrltransfer from there.
    UMockdevIoctlData* ctrlData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ctrltransfer), &error);
    if (ctrlData == nullptr) {
        std::fprintf(stderr, "tavrel-emulator: cannot read the control transfer: %s\n", error->message);
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    usbdevfs_ctrltransfer ctrl;
    std::memcpy(&ctrl, ctrlData->data, sizeof ctrl);

    UMockdevIoctlData* buffer = nullptr;
    // With wLength 0 the analyzer still gets a valid pointer, but no buffer of the caller is
    // resolved.
    std::uint8_t none[1] = {};
    std::uint8_t* bytes = none;
    if (ctrl.wLength > 0) {
        // Resolves the data pointer inside the transfer to wLength bytes of the caller's buffer;
        // the analyzer reads from or writes into it through bytes.
        buffer = umockdev_ioctl_data_resolve(ctrlData, offsetof(usbdevfs_ctrltransfer, data), ctrl.wLength, &error);
        if (buffer == nullptr) {
            std::fprintf(stderr, "tavrel-emulator: cannot reach the transfer's buffer: %s\n", error->message);
            g_clear_error(&error);
            g_object_unref(ctrlData);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        bytes = buffer->data;
    }

    const int result =
        host.analyzer.HandleControl(ctrl.bRequestType, ctrl.bRequest, ctrl.wValue, ctrl.wIndex, bytes, ctrl.wLength);
    LogRequest(host);
    // Clearing after each log line keeps the recorded list from growing over a long run.
    host.analyzer.ClearRequests();

    // With a delay of 0 a timeout is answered at once like any other failure. The references keep
    // the client and its data alive until CompleteLater runs on the handler thread's main context.
    if (result == -ETIMEDOUT && host.timeoutDelayMs > 0) {
        // A timed-out transfer keeps the caller waiting, like the kernel would.
        auto* d = new DelayedCompletion{static_cast<UMockdevIoctlClient*>(g_object_ref(client)), {ctrlData}, ETIMEDOUT};
        if (buffer != nullptr)
            d->data.push_back(buffer);
        GSource* source = g_timeout_source_new(host.timeoutDelayMs);
        g_source_set_callback(source, CompleteLater, d, nullptr);
        g_source_attach(source, g_main_context_get_thread_default());
        g_source_unref(source);
        return;
    }
    // Success returns the byte count; failure returns -1 with errno set to the negated result,
    // e.g. -EPIPE gives EPIPE.
    if (result >= 0)
        umockdev_ioctl_client_complete(client, result, 0);
    else
        umockdev_ioctl_client_complete(client, -1, -result);
    if (buffer != nullptr)
        g_object_unref(buffer);
    g_object_unref(ctrlData);
}

// Gives back the reference taken when the claim was made; safe to call with no claim held.
void DropClaim(Host& host)
{
    if (host.claimedBy != nullptr)
        g_object_unref(host.claimedBy);
    host.claimedBy = nullptr;
}

// The kernel drops a claim when its file is closed, also when the program was killed. umockdev
// does not always say so: its client-vanished signal is not sent by every version, and a program
// killed while a request of its is being answered leaves its connection open for good. So a claim
// is dropped when another program asks and the holder's connection has closed or its program ended.
void DropClaimOfClosedFile(Host& host)
{
    if (host.claimedBy == nullptr)
        return;
    // The pid is stored as object data when the client connects. With none stored it reads as 0,
    // and only the connection's state decides.
    const auto pid = static_cast<pid_t>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(host.claimedBy), PEER_PID_KEY)));
    if (!umockdev_ioctl_client_get_connected(host.claimedBy) || (pid > 0 && ProcessEnded(pid)))
        DropClaim(host);
}

// USBDEVFS_CLAIMINTERFACE / USBDEVFS_RELEASEINTERFACE of interface 0: nothing on the wire.
void HandleClaim(Host& host, UMockdevIoctlClient* client, bool claim)
{
    GError* error = nullptr;
    // The claim and release ioctls take a pointer to the interface number.
    UMockdevIoctlData* arg =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(unsigned int), &error);
    if (arg == nullptr) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    unsigned int interface = 0;
    std::memcpy(&interface, arg->data, sizeof interface);
    g_object_unref(arg);
    // Only interface 0 exists: claiming another gives ENOENT, releasing another gives EINVAL.
    if (interface != 0) {
        umockdev_ioctl_client_complete(client, -1, claim ? ENOENT : EINVAL);
        return;
    }
    // A claim left by a program that has gone is cleared first, so it does not make every later
    // program get EBUSY.
    DropClaimOfClosedFile(host);
    if (claim) {
        // The holder claiming again succeeds without taking a second reference.
        if (host.claimedBy != nullptr && host.claimedBy != client) {
            umockdev_ioctl_client_complete(client, -1, EBUSY);
            return;
        }
        if (host.claimedBy == nullptr)
            host.claimedBy = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
    } else {
        // Also refused when nobody holds the claim.
        if (host.claimedBy != client) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return;
        }
        DropClaim(host);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

// A program opened the node: note which one, for DropClaimOfClosedFile.
void OnClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer userData)
{
    Host& host = *static_cast<Host*>(userData);
    // When the new socket cannot be tied to exactly one process no pid is stored, and
    // DropClaimOfClosedFile relies on the connection state alone.
    if (const std::optional<pid_t> pid = NewPeerProcess(host.seenSockets))
        g_object_set_data(G_OBJECT(client), PEER_PID_KEY, GINT_TO_POINTER(*pid));
}

// A program closed the node or ended: the kernel drops its claim.
void OnClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer userData)
{
    Host& host = *static_cast<Host*>(userData);
    if (host.claimedBy == client)
        DropClaim(host);
}

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer userData)
{
    Host& host = *static_cast<Host*>(userData);
    // Each branch answers the client itself and returns TRUE, so every ioctl on the node is
    // handled here.
    const gulong request = umockdev_ioctl_client_get_request(client);
    if (request == USBDEVFS_CONTROL) {
        HandleControl(host, client);
        return TRUE;
    }
    if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_RELEASEINTERFACE) {
        HandleClaim(host, client, request == USBDEVFS_CLAIMINTERFACE);
        return TRUE;
    }
    if (request == USBDEVFS_CONNECTINFO) {
        // Asked while libusb scans the bus.
        GError* error = nullptr;
        UMockdevIoctlData* info = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                              sizeof(usbdevfs_connectinfo), &error);
        if (info == nullptr) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        usbdevfs_connectinfo ci{};
        // devnum 2 matches DEVICE_NODE and DEVNUM; slow 0 reports a device that is not low speed,
        // in line with speed=12 in the record.
        ci.devnum = 2;
        ci.slow = 0;
        std::memcpy(info->data, &ci, sizeof ci);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(info);
        return TRUE;
    }
    // Hub port information (USBDEVFS_IOCTL): the analyzer is no hub.
    umockdev_ioctl_client_complete(client, -1, request == USBDEVFS_IOCTL ? ENOSYS : ENOTTY);
    return TRUE;
}

// Read by the signal handler, hence volatile sig_atomic_t; 0 whenever no child is running.
volatile std::sig_atomic_t childPid = 0;

// Passes termination signals on to the command, so it ends and the emulator can still collect its
// status and tear the testbed down. Before the spawn and after the reap nothing is sent.
void ForwardSignal(int sig)
{
    if (childPid > 0)
        kill(static_cast<pid_t>(childPid), sig);
}

// Appends instead of replacing, e.g. LD_PRELOAD "a.so" becomes "a.so:libumockdev-preload.so.0"; an
// empty old value counts as unset.
void AppendEnv(const char* name, const char* value, char separator)
{
    const char* old = std::getenv(name);
    std::string v = value;
    if (old != nullptr && *old != '\0')
        v = std::string(old) + separator + value;
    setenv(name, v.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    // Bad options exit with status 2 here, before any testbed exists.
    Options options = ParseOptions(argc, argv);

    auto host = std::make_unique<Host>();
    // A negative delay is clamped to 0, which answers timed-out requests at once.
    host->timeoutDelayMs = static_cast<unsigned>(std::max(0L, options.timeoutDelayMs));
    if (options.triggerDelayMs >= 0)
        host->analyzer.SetTriggerDelayMicros(options.triggerDelayMs * 1000);
    if (options.memtestMs >= 0)
        host->analyzer.SetMemtestDurationMicros(options.memtestMs * 1000);
    host->analyzer.SetMemtestNeverFinishes(options.memtestNever);
    if (options.markEvery > 0)
        host->analyzer.SetMarkEvery(static_cast<int>(options.markEvery));
    if (options.unplugAt >= 0)
        host->analyzer.UnplugAt(static_cast<std::size_t>(options.unplugAt));
    // Injections are handed over in the order given on the command line.
    for (auto& [n, reply] : options.injected)
        host->analyzer.InjectReply(n, reply);
    for (auto& [code, counts] : options.scripts)
        host->analyzer.ScriptReplyCounts(code, counts);
    if (!options.requestLog.empty()) {
        // Append mode, so the lines of several runs accumulate in one file.
        host->log = std::fopen(options.requestLog.c_str(), "a");
        if (host->log == nullptr) {
            std::fprintf(stderr, "tavrel-emulator: cannot open %s: %s\n", options.requestLog.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }

    UMockdevTestbed* testbed = umockdev_testbed_new();
    GError* error = nullptr;
    // With --no-analyzer only the descriptors change; the same ioctl handler still serves the
    // node.
    const std::uint16_t product = options.noAnalyzer ? OTHER_PRODUCT : ANALYZER_PID;
    if (!umockdev_testbed_add_from_string(testbed, DeviceRecord(product).c_str(), &error)) {
        std::fprintf(stderr, "tavrel-emulator: cannot add the device: %s\n", error->message);
        return 2;
    }
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    // host outlives the handler: the handler is released before main returns and host is
    // destroyed.
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(OnIoctl), host.get());
    g_signal_connect(handler, "client-connected", G_CALLBACK(OnClientConnected), host.get());
    g_signal_connect(handler, "client-vanished", G_CALLBACK(OnClientVanished), host.get());
    if (!umockdev_testbed_attach_ioctl(testbed, DEVICE_NODE, handler, &error)) {
        std::fprintf(stderr, "tavrel-emulator: cannot serve %s: %s\n", DEVICE_NODE, error->message);
        return 2;
    }

    // The testbed has set UMOCKDEV_DIR for us; the command inherits it with the preload.
    AppendEnv("LD_PRELOAD", "libumockdev-preload.so.0", ':');
    AppendEnv("ASAN_OPTIONS", "verify_asan_link_order=0", ':');
    if (options.noAnalyzer)
        std::fprintf(stderr, "tavrel-emulator: no analyzer, only a 03eb:%04x device at %s (UMOCKDEV_DIR=%s)\n",
                     product, DEVICE_NODE, std::getenv("UMOCKDEV_DIR"));
    else
        std::fprintf(stderr, "tavrel-emulator: emulated analyzer 03eb:c7b4 is running at %s (UMOCKDEV_DIR=%s)\n",
                     DEVICE_NODE, std::getenv("UMOCKDEV_DIR"));

    // Installed without SA_RESTART, so a forwarded signal can interrupt waitpid; the loop below
    // retries then.
    struct sigaction forward{};
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(sig, &forward, nullptr);

    pid_t pid = 0;
    // posix_spawnp searches PATH for the command; a failure leaves exitCode at 127.
    const int spawnError = posix_spawnp(&pid, options.command[0], nullptr, nullptr, options.command.data(), environ);
    int exitCode = 127;
    if (spawnError != 0) {
        std::fprintf(stderr, "tavrel-emulator: cannot run %s: %s\n", options.command[0], std::strerror(spawnError));
    } else {
        childPid = pid;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        childPid = 0;
        // A normal exit passes its code on; a signal gives 128 plus its number, e.g. SIGTERM (15)
        // gives 143.
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Releasing the testbed removes its directory.
    umockdev_testbed_detach_ioctl(testbed, DEVICE_NODE, nullptr);
    DropClaim(*host);
    g_object_unref(handler);
    g_object_unref(testbed);
    if (host->log != nullptr)
        std::fclose(host->log);
    return exitCode;
}

// fault_driver: the operator's road of one capture, through the real libusb, against the
// analyzer that tavrel-emulator serves (and makes misbehave as it is told). No Qt: the logic
// drives a recording window, and every message box is closed at once.
//
// It presses the buttons in the order of --steps, measures how long each press holds the
// window, and then checks:
//   - every read-back left in SampleBuffer exactly the bytes that arrived (the emulated
//     capture at 0.66 us) and, where a chunk failed or came back short, what the buffer held
//     before the read-back; the ground truth is the emulator's request log;
//   - the read-back's requests on the wire (164 chunks of 200/168 bytes with a rising counter,
//     then REQ_READ_DONE; a read-back ends without it at an analyzer gone from the bus or after
//     three chunk timeouts in a row);
//   - the operator's feedback, message boxes and run-log lines in order, against --expect.
//
// Usage (under the emulator, both given the same request log):
//   tavrel-emulator --request-log LOG [faults] -- fault_driver --request-log LOG [options]
// Options:
//   --steps S1,S2,...        connect timebase start idle readback status memtest redraw pause (1 s)
//                            (default connect,timebase,start,idle,readback)
//   --expect K1,K2,...       the operator's feedback in order: box:ok box:refused box:no-reply
//                            box:not-connected box:busy box:memtest-finished box:memtest-unfinished
//                            log:setting log:idle log:armed log:sampling log:returning
//                            log:incomplete=N log:disconnected log:in-use; "-" for none
//   --expect-failed N        requests that failed on the wire (negative result), over the run
//   --readback-at N          the first read-back's first request is request N of the analyzer
//   --settle-ms N            pause between "开始采样" and the first status poll (default 100)
//   --max-hold-ms N          no press may hold the window longer than this
// Exit code 0 when every check passed.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WindowTexts.h"
#include "SamplingMath.h"
#include "FormLogic.h"
#include "LibUsbApi.h"
#include "EmulatedAnalyzer.h"
#include "RecordingWindow.h"
#include "support/ScreenSamples.h"

namespace {

// The capture the emulated analyzer takes at 0.66 us (timer count 3, prescaler code 1).
constexpr std::uint8_t CAPTURE_PRESCALER = 1;
constexpr std::uint8_t CAPTURE_TIMER = 3;
constexpr int IDLE_POLLS = 50;
constexpr int IDLE_POLL_PAUSE_MS = 20;

int failures = 0;

void Fail(const std::string& what)
{
    ++failures;
    std::printf("FAIL: %s\n", what.c_str());
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator))
        if (!item.empty())
            out.push_back(item);
    return out;
}

long ToLong(const std::string& text, const char* what)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0') {
        std::fprintf(stderr, "fault_driver: bad number for %s: %s\n", what, text.c_str());
        std::exit(2);
    }
    return v;
}

// One line of the emulator's request log: "C0 03 0105 0000 00C8 200".
struct LoggedRequest {
    unsigned type = 0, request = 0, value = 0, index = 0, length = 0;
    int result = 0;
};

std::vector<LoggedRequest> ReadRequestLog(const std::string& path)
{
    std::vector<LoggedRequest> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        LoggedRequest r;
        if (std::sscanf(line.c_str(), "%x %x %x %x %x %d", &r.type, &r.request, &r.value, &r.index, &r.length,
                        &r.result) == 6)
            out.push_back(r);
    }
    return out;
}

// What the operator saw, in order: message boxes ("box: caption|text") and run-log lines ("log: line").
struct Feedback {
    RecordingWindow& window;
    // For each message box, how many run-log lines were there when it opened.
    std::vector<std::size_t> logLinesAtBox;

    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        std::size_t line = 0;
        for (std::size_t m = 0; m < window.messages.size(); ++m) {
            for (; line < logLinesAtBox[m]; ++line)
                out.push_back("log: " + window.log[line]);
            out.push_back("box: " + window.messages[m].second + "|" + window.messages[m].first);
        }
        for (; line < window.log.size(); ++line)
            out.push_back("log: " + window.log[line]);
        return out;
    }
};

std::string Box(const char* caption, const char* text) { return std::string("box: ") + caption + "|" + text; }

std::string ExpectedEvent(const std::string& key)
{
    if (key == "box:ok")
        return Box(CAPTION_OK, MSG_TIMEBASE_ACCEPTED);
    if (key == "box:refused")
        return Box(CAPTION_ERROR, MSG_TIMEBASE_REFUSED);
    if (key == "box:no-reply")
        return Box(CAPTION_ERROR, MSG_TIMEBASE_NO_REPLY);
    if (key == "box:not-connected")
        return Box(CAPTION_ERROR, MSG_NOT_CONNECTED);
    if (key == "box:busy")
        return Box(CAPTION_ERROR, MSG_BUSY);
    if (key == "box:memtest-finished")
        return Box(CAPTION_OK, MSG_MEMTEST_FINISHED);
    if (key == "box:memtest-unfinished")
        return Box(CAPTION_ERROR, MSG_MEMTEST_UNFINISHED);
    if (key == "log:setting")
        return std::string("log: ") + SettingLogLine(TimeBase{CAPTURE_PRESCALER, CAPTURE_TIMER});
    if (key == "log:idle")
        return std::string("log: ") + StatusLogLine(STATE_IDLE);
    if (key == "log:armed")
        return std::string("log: ") + StatusLogLine(STATE_ARMED);
    if (key == "log:sampling")
        return std::string("log: ") + StatusLogLine(STATE_SAMPLING);
    if (key == "log:returning")
        return std::string("log: ") + StatusLogLine(STATE_RETURNING_DATA);
    if (key == "log:in-use")
        return "log: 分析仪正被另一个程序使用：请先关闭那个程序，再按“连接”";
    if (key == "log:disconnected")
        return "log: 分析仪已断开：重新接上后按“连接”即可继续";
    if (key.rfind("log:incomplete=", 0) == 0)
        return "log: " + ReadBackIncompleteLine(READ_CHUNK_COUNT, static_cast<int>(ToLong(key.substr(15), "--expect")));
    std::fprintf(stderr, "fault_driver: unknown --expect key %s\n", key.c_str());
    std::exit(2);
}

// Earlier content of the buffer: a pattern no capture of the emulated signals is likely to match.
SampleArray Prefill()
{
    SampleArray a{};
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<std::uint8_t>((i * 151 + 0x5A) ^ (i >> 8));
    return a;
}

struct Hold {
    std::string step;
    double ms;
};

struct Driver {
    std::string requestLogPath;
    std::vector<std::string> steps{"connect", "timebase", "start", "idle", "readback"};
    std::optional<std::vector<std::string>> expect;
    std::optional<long> expectFailed;
    std::optional<long> readbackAt;
    int settleMs = 100;
    std::optional<long> maxHoldMs;

    LibUsbApi usb;
    SteadyClock clock;
    RecordingWindow window;
    FormLogic logic{window, usb, clock};
    Feedback feedback{window, {}};
    std::vector<Hold> holds;
    const SampleArray capture = EmulatedAnalyzer::Signals(CAPTURE_PRESCALER, CAPTURE_TIMER);
    int readbacks = 0;

    Driver()
    {
        window.onEntryChanged = [this] { logic.sampling.PreviewEntry(); };
        window.onScrollChanged = [this] { logic.view.Redraw(); };
        window.onMessage = [this](const RecordingWindow::Message&) {
            feedback.logLinesAtBox.push_back(window.log.size());
        };
        PutSamples(logic.screen, Prefill());
    }

    template <typename F>
    void Press(const std::string& step, F&& handler)
    {
        const std::int64_t start = clock.NowMicros();
        handler();
        holds.push_back({step, (clock.NowMicros() - start) / 1000.0});
    }

    void WaitIdle()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        const std::string idle = StatusLogLine(STATE_IDLE);
        for (int poll = 0; poll < IDLE_POLLS; ++poll) {
            const std::size_t lines = window.log.size();
            Press("status (idle poll)", [this] { logic.capture.ReportStatus(); });
            if (window.log.size() > lines && window.log.back() == idle)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_POLL_PAUSE_MS));
        }
        std::printf("note: the analyzer did not report idle after %d polls\n", IDLE_POLLS);
    }

    void ReadBack()
    {
        const SampleArray before = logic.screen.Picture();
        const bool connectedBefore = logic.device.Connected();
        const std::size_t logLinesBefore = window.log.size();
        const std::size_t firstRequest = ReadRequestLog(requestLogPath).size();
        Press("readback", [this] { logic.capture.ReadBack(); });
        const std::vector<LoggedRequest> wire = ReadRequestLog(requestLogPath);
        CheckReadBack(before, connectedBefore, logLinesBefore, firstRequest,
                      std::vector<LoggedRequest>(wire.begin() + static_cast<std::ptrdiff_t>(firstRequest), wire.end()));
        ++readbacks;
    }

    void CheckReadBack(const SampleArray& before, bool connectedBefore, std::size_t logLinesBefore,
                       std::size_t firstRequest, const std::vector<LoggedRequest>& wire)
    {
        const SampleArray& buffer = logic.screen.Picture();
        const std::string name = "read-back " + std::to_string(readbacks + 1);
        if (readbacks == 0 && readbackAt && static_cast<long>(firstRequest) != *readbackAt)
            Fail(name + ": started at request " + std::to_string(firstRequest) + ", expected " +
                 std::to_string(*readbackAt));

        // Delivered bytes per chunk, from what the analyzer answered.
        std::vector<int> delivered(READ_CHUNK_COUNT, 0);
        // Where the read-back had to stop: at a chunk that found the analyzer gone, or at the
        // third chunk timeout in a row.
        int asked = 0;
        bool gone = false;
        for (int timeouts = 0; asked < READ_CHUNK_COUNT && asked < static_cast<int>(wire.size());) {
            const int result = wire[static_cast<std::size_t>(asked++)].result;
            timeouts = result == -ETIMEDOUT ? timeouts + 1 : 0;
            gone = result == -ENODEV;
            if (gone || timeouts == READBACK_TIMEOUTS_IN_ROW)
                break;
        }
        const bool whole = asked == READ_CHUNK_COUNT && !gone;
        const std::size_t onWire = static_cast<std::size_t>(asked) + (whole ? 1 : 0);
        if (!connectedBefore) {
            if (!wire.empty())
                Fail(name + ": requests reached the analyzer without a connection");
        } else if (wire.size() != onWire) {
            Fail(name + ": " + std::to_string(wire.size()) + " requests on the wire, expected " +
                 std::to_string(onWire));
            return;
        } else {
            for (int k = 0; k < asked; ++k) {
                const LoggedRequest& r = wire[static_cast<std::size_t>(k)];
                const unsigned length = k + 1 < READ_CHUNK_COUNT ? READ_CHUNK_SIZE : SAMPLE_COUNT - READ_CHUNK_SIZE * k;
                const bool counterRises = k == 0 || (r.value & 0xFF) == ((wire[k - 1].value + 1) & 0xFF);
                const bool restSame = (r.value & 0xFF00) == (wire[0].value & 0xFF00) && r.index == wire[0].index;
                if (r.type != 0xC0 || r.request != REQ_READ_CHUNK || r.length != length || !counterRises || !restSame)
                    Fail(name + ": chunk " + std::to_string(k) + " went out wrong on the wire");
                delivered[static_cast<std::size_t>(k)] = std::clamp(r.result, 0, static_cast<int>(length));
            }
            const LoggedRequest& done = wire.back();
            if (whole && (done.type != 0xC0 || done.request != REQ_READ_DONE || done.length != READ_DONE_LENGTH ||
                          done.value != wire[READ_CHUNK_COUNT - 1].value))
                Fail(name + ": REQ_READ_DONE went out wrong");
        }

        // Every byte: from the capture where it arrived, the earlier content elsewhere.
        int incomplete = 0;
        int wrongChunks = 0;
        std::string shortList;
        for (int k = 0; k < READ_CHUNK_COUNT; ++k) {
            const int offset = READ_CHUNK_SIZE * k;
            const int length = std::min(READ_CHUNK_SIZE, SAMPLE_COUNT - offset);
            const int got = delivered[static_cast<std::size_t>(k)];
            if (got != length) {
                ++incomplete;
                if (incomplete <= 6)
                    shortList += " " + std::to_string(k) + ":" + std::to_string(got) + "/" + std::to_string(length);
                else if (incomplete == 7)
                    shortList += " ...";
            }
            for (int i = offset; i < offset + length; ++i) {
                const std::uint8_t want = i < offset + got ? capture[static_cast<std::size_t>(i)]
                                                           : before[static_cast<std::size_t>(i)];
                if (buffer[static_cast<std::size_t>(i)] != want) {
                    if (++wrongChunks <= 5)
                        Fail(name + ": SampleBuffer[" + std::to_string(i) + "] (chunk " + std::to_string(k) + ", " +
                             std::to_string(got) + " bytes arrived) holds " + std::to_string(buffer[i]) +
                             ", expected " + std::to_string(want));
                    break;
                }
            }
        }
        if (wrongChunks > 5)
            Fail(name + ": " + std::to_string(wrongChunks - 5) + " more chunks hold wrong bytes");
        std::printf("%s: requests %zu-%zu, %d of %d chunks failed or short%s%s; SampleBuffer checked\n", name.c_str(),
                    firstRequest, firstRequest + wire.size() - (wire.empty() ? 0 : 1), incomplete, READ_CHUNK_COUNT,
                    shortList.empty() ? "" : " (chunk:bytes/length", shortList.empty() ? "" : (shortList + ")").c_str());

        // The operator hears of a read-back with holes, and only then.
        const std::vector<std::string> added(window.log.begin() + static_cast<std::ptrdiff_t>(logLinesBefore),
                                             window.log.end());
        std::vector<std::string> expected =
            incomplete > 0 ? std::vector<std::string>{ReadBackIncompleteLine(READ_CHUNK_COUNT, incomplete)}
                           : std::vector<std::string>{};
        if (connectedBefore && !logic.device.Connected())
            expected.push_back(ExpectedEvent("log:disconnected").substr(5));
        if (added != expected)
            Fail(name + ": the run log does not report the " + std::to_string(incomplete) + " incomplete chunks");
    }

    void Run()
    {
        for (const std::string& step : steps) {
            if (step == "connect")
                Press(step, [this] { logic.device.Connect(); });
            else if (step == "timebase")
                Press(step, [this] { logic.sampling.ApplySampling(); });
            else if (step == "start")
                Press(step, [this] { logic.capture.Start(); });
            else if (step == "idle")
                WaitIdle();
            else if (step == "readback")
                ReadBack();
            else if (step == "status")
                Press(step, [this] { logic.capture.ReportStatus(); });
            else if (step == "memtest")
                Press(step, [this] { logic.capture.RunMemoryTest(); });
            else if (step == "pause")
                std::this_thread::sleep_for(std::chrono::seconds(1));
            else if (step == "redraw")
                Press(step, [this] { logic.view.Redraw(); });
            else {
                std::fprintf(stderr, "fault_driver: unknown step %s\n", step.c_str());
                std::exit(2);
            }
        }
        logic.device.Close();
    }

    void Report()
    {
        const std::vector<std::string> events = feedback.Events();
        std::printf("operator feedback:%s\n", events.empty() ? " none" : "");
        for (const std::string& e : events)
            std::printf("  %s\n", e.c_str());
        if (expect) {
            bool same = events.size() == expect->size();
            for (std::size_t i = 0; same && i < events.size(); ++i) {
                same = events[i] == ExpectedEvent((*expect)[i]);
            }
            if (!same) {
                std::string want;
                for (const std::string& k : *expect)
                    want += "\n  " + ExpectedEvent(k);
                Fail("operator feedback differs; expected:" + (want.empty() ? std::string(" none") : want));
            }
        }

        const std::vector<LoggedRequest> wire = ReadRequestLog(requestLogPath);
        const long failed = std::count_if(wire.begin(), wire.end(), [](const LoggedRequest& r) { return r.result < 0; });
        std::printf("requests on the wire: %zu, failed: %ld\n", wire.size(), failed);
        if (expectFailed && failed != *expectFailed)
            Fail("expected " + std::to_string(*expectFailed) + " failed requests");

        std::printf("holds of the window (ms):");
        for (const Hold& h : holds)
            std::printf(" %s %.1f;", h.step.c_str(), h.ms);
        const auto worst = std::max_element(holds.begin(), holds.end(),
                                            [](const Hold& a, const Hold& b) { return a.ms < b.ms; });
        if (worst != holds.end())
            std::printf("\nworst hold: %.1f ms (%s)\n", worst->ms, worst->step.c_str());
        if (worst != holds.end() && maxHoldMs && worst->ms > static_cast<double>(*maxHoldMs))
            Fail(worst->step + " held the window longer than " + std::to_string(*maxHoldMs) + " ms");
        std::printf("RESULT: %s\n", failures == 0 ? "ok" : "FAILED");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Driver driver;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "fault_driver: %s needs a value\n", a.c_str());
            return 2;
        }
        const std::string v = argv[++i];
        if (a == "--request-log")
            driver.requestLogPath = v;
        else if (a == "--steps")
            driver.steps = Split(v, ',');
        else if (a == "--expect")
            driver.expect = v == "-" ? std::vector<std::string>{} : Split(v, ',');
        else if (a == "--expect-failed")
            driver.expectFailed = ToLong(v, "--expect-failed");
        else if (a == "--readback-at")
            driver.readbackAt = ToLong(v, "--readback-at");
        else if (a == "--max-hold-ms")
            driver.maxHoldMs = ToLong(v, "--max-hold-ms");
        else if (a == "--settle-ms")
            driver.settleMs = static_cast<int>(ToLong(v, "--settle-ms"));
        else {
            std::fprintf(stderr, "fault_driver: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (driver.requestLogPath.empty()) {
        std::fprintf(stderr, "fault_driver: --request-log FILE is required (the emulator's request log)\n");
        return 2;
    }
    driver.Run();
    driver.Report();
    return failures == 0 ? 0 : 1;
}

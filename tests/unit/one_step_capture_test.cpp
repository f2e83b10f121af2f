// "采集并显示" against the emulated analyzer: the five presses' requests with the status polled in
// between, the setting sent only when it changed, and every way it can end early.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OneStepCapture.h"
#include "TestRig.h"

namespace {

using Message = RecordingWindow::Message;
using Messages = std::vector<Message>;
using Lines = std::vector<std::string>;

const Message NOT_CONNECTED{"硬件未连接", "错误"};
const Message NOT_A_NUMBER{"请检查所填参数是否为有效数字", "错误"};
const Message REFUSED{"错误", "错误"};
const Message NO_REPLY{"采样参数发送失败：分析仪无有效应答", "错误"};
const Message BUSY{"采样忙，请稍后重试", "错误"};
const std::string STOPPED = "采集并显示已停止（Esc）";
const std::string NOT_FINISHED =
    "采集未在预计时间内结束，已停止等待：可按“状态回报”查看分析仪状态，或按“回传数据”读回已采到的部分";
const std::string UNCONFIRMED = "分析仪未确认采样参数，采集并显示已停止";
const std::string DISCONNECTED = "分析仪已断开：重新接上后按“连接”即可继续";

// "C0 03 0001 0000 200": request type, code, wValue, wIndex, wLength.
std::string Wire(const WireRequest& r)
{
    char text[40];
    std::snprintf(text, sizeof text, "%02X %02X %04X %04X %d", r.bmRequestType, r.bRequest, r.wValue, r.wIndex,
                  r.wLength);
    return text;
}
std::vector<std::string> WireOf(const std::vector<WireRequest>& requests, bool withStatus = true)
{
    std::vector<std::string> out;
    for (const WireRequest& r : requests)
        if (withStatus || r.bRequest != REQ_STATUS)
            out.push_back(Wire(r));
    return out;
}
// The requests by name, each run of one code as one entry: {"SET_TIMEBASE", "START", "STATUS", ...}.
std::vector<std::string> Shape(const std::vector<WireRequest>& requests)
{
    std::vector<std::string> out;
    for (const WireRequest& r : requests) {
        const char* name = r.bRequest == REQ_START          ? "START"
                           : r.bRequest == REQ_SET_TIMEBASE ? "SET_TIMEBASE"
                           : r.bRequest == REQ_STATUS       ? "STATUS"
                           : r.bRequest == REQ_READ_CHUNK   ? "READ_CHUNK"
                           : r.bRequest == REQ_READ_DONE    ? "READ_DONE"
                                                            : "OTHER";
        if (out.empty() || out.back() != name)
            out.push_back(name);
    }
    return out;
}
int Count(const std::vector<WireRequest>& requests, std::uint8_t code)
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [code](const WireRequest& r) { return r.bRequest == code; }));
}

struct Rig : TestRig {
    std::vector<bool> running;
    int readBacks = 0;
    int steps = 0;

    explicit Rig(bool plugged = true) : TestRig(plugged)
    {
        logic.oneStep.onRunning = [this](bool r) { running.push_back(r); };
        logic.oneStep.onReadBack = [this] { ++readBacks; };
    }
    // F5, then the window's timer: each step when it is due. `beforeStep` sees the number of the step to come.
    void Run(const std::function<void(int step)>& beforeStep = {})
    {
        std::optional<int> next = logic.oneStep.Begin();
        for (; next && steps < 100000; ++steps) {
            clock.Advance(std::int64_t{*next} * 1000);
            if (beforeStep)
                beforeStep(steps);
            next = logic.oneStep.Step();
        }
    }
    bool Drawn() const { return !window.canvas.ops.empty(); }
};

TEST(OneStepCapture, DoesWhatTheFivePressesDoWithTheStatusPolledBetween)
{
    Rig oneStep;
    oneStep.Run();

    // The five presses, by hand.
    Rig presses;
    ASSERT_TRUE(presses.Connect());
    presses.logic.sampling.ApplySampling();
    presses.logic.capture.Start();
    presses.clock.Advance(1'000'000);
    presses.logic.capture.ReadBack();
    presses.logic.view.Redraw();

    EXPECT_EQ(WireOf(oneStep.analyzer.Requests(), false), WireOf(presses.analyzer.Requests()));
    EXPECT_EQ(Shape(oneStep.analyzer.Requests()),
              (std::vector<std::string>{"SET_TIMEBASE", "START", "STATUS", "READ_CHUNK", "READ_DONE"}));
    EXPECT_GE(Count(oneStep.analyzer.Requests(), REQ_STATUS), 2);
    EXPECT_FALSE(oneStep.window.connectEnabled);

    // The capture on screen, drawn and labelled as after "刷新"; no "OK" box.
    EXPECT_EQ(oneStep.logic.screen.Picture(), oneStep.analyzer.Memory());
    EXPECT_EQ(oneStep.logic.screen.Picture(), presses.logic.screen.Picture());
    EXPECT_TRUE(oneStep.logic.screen.Taken());
    EXPECT_EQ(oneStep.logic.screen.Recording().sampling, presses.logic.screen.Recording().sampling);
    EXPECT_EQ(oneStep.window.canvas.ops, presses.window.canvas.ops);
    EXPECT_EQ(oneStep.window.labels, presses.window.labels);
    EXPECT_EQ(oneStep.window.log, presses.window.log);
    EXPECT_TRUE(oneStep.window.messages.empty());
    EXPECT_EQ(oneStep.readBacks, 1);
    EXPECT_EQ(oneStep.running, (std::vector<bool>{true, false}));
    EXPECT_FALSE(oneStep.logic.oneStep.Running());
}

TEST(OneStepCapture, ReadsBackOnlyOnceTheAnalyzerHasLeftIdleAndComeBack)
{
    Rig rig;
    // An analyzer slow to take up the start still says idle at the first poll.
    rig.analyzer.ScriptReplies(REQ_STATUS, {InjectedReply{STATUS_REPLY_LENGTH, true, {STATE_IDLE}}});
    rig.Run();
    EXPECT_GE(Count(rig.analyzer.Requests(), REQ_STATUS), 3);
    // The whole capture, not the part taken before an early read-back stopped it.
    EXPECT_EQ(rig.logic.screen.Picture(),
              EmulatedAnalyzer::Signals(rig.analyzer.PrescalerCode(), rig.analyzer.TimerCount()));
    EXPECT_TRUE(rig.logic.screen.Recording().Complete());
}

TEST(OneStepCapture, ProgressShowsTheSamplingTimeThenTheReadBack)
{
    Rig rig;
    rig.analyzer.SetTriggerDelayMicros(0);
    std::optional<int> next = rig.logic.oneStep.Begin();
    const int expectedMs = static_cast<int>(ExpectedSamplingMicros(rig.logic.setting.SettingOfCapture()) / 1000);
    EXPECT_EQ(expectedMs, 21);  // 32768 periods of 4/6 us
    EXPECT_EQ(rig.window.progressMax, expectedMs);
    // The positions while the analyzer samples: up to the step that begins the read-back at 0.
    std::vector<int> waiting;
    int readingSteps = 0;
    while (next) {
        rig.clock.Advance(std::int64_t{*next} * 1000);
        const bool reading = rig.window.progressMax == SAMPLE_COUNT;
        const std::size_t before = rig.window.progressPositions.size();
        next = rig.logic.oneStep.Step();
        if (reading) {
            ++readingSteps;
            continue;
        }
        std::vector<int> added(rig.window.progressPositions.begin() + static_cast<long>(before),
                               rig.window.progressPositions.end());
        if (rig.window.progressMax == SAMPLE_COUNT) {
            ASSERT_EQ(added.back(), 0);
            added.pop_back();
        }
        waiting.insert(waiting.end(), added.begin(), added.end());
    }
    // The sampling time elapses up to its end, then the read-back runs from 0 to the whole capture.
    ASSERT_GE(waiting.size(), 2u);
    EXPECT_TRUE(std::is_sorted(waiting.begin(), waiting.end()));
    EXPECT_EQ(waiting.back(), expectedMs);
    EXPECT_EQ(rig.window.progressMax, SAMPLE_COUNT);
    EXPECT_EQ(rig.window.progressPosition(), SAMPLE_COUNT);
    // The read-back is taken a few chunks a step: the window runs in between.
    EXPECT_EQ(readingSteps, (READ_CHUNK_COUNT + READBACK_CHUNKS_PER_STEP - 1) / READBACK_CHUNKS_PER_STEP);
}

TEST(OneStepCapture, SendsTheSettingOnlyWhenItDiffersFromTheAcceptedOne)
{
    const struct {
        const char* name;
        std::function<void(Rig&)> before;
        std::string entry;
        std::optional<std::uint16_t> sentWValue;  // REQ_SET_TIMEBASE's wValue, when sent
    } cases[] = {
        {"none accepted in this run", [](Rig&) {}, "0.66", 0x0103},
        {"accepted by 设置采样参数", [](Rig& r) { r.logic.sampling.ApplySampling(); }, "0.66", std::nullopt},
        {"accepted by an earlier run", [](Rig& r) { r.Run(); }, "0.66", std::nullopt},
        {"changed after an earlier run", [](Rig& r) { r.Run(); }, "1", 0x0106},
        {"refused before", [](Rig& r) {
             r.analyzer.ScriptReplies(REQ_SET_TIMEBASE, {InjectedReply{1, true, {TIMEBASE_REFUSED}}});
             r.logic.sampling.ApplySampling();
         }, "0.66", 0x0103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.Connect());
        c.before(rig);
        rig.window.messages.clear();
        rig.window.log.clear();
        rig.analyzer.ClearRequests();
        rig.window.entry = c.entry;
        rig.steps = 0;
        rig.Run();

        const std::vector<WireRequest>& wire = rig.analyzer.Requests();
        ASSERT_FALSE(wire.empty());
        if (c.sentWValue) {
            EXPECT_EQ(wire[0].bRequest, REQ_SET_TIMEBASE);
            EXPECT_EQ(wire[0].wValue, *c.sentWValue);
            EXPECT_EQ(rig.window.log.size(), 1u);  // the setting's line, as "设置采样参数" writes it
        } else {
            EXPECT_EQ(wire[0].bRequest, REQ_START);
            EXPECT_TRUE(rig.window.log.empty());
        }
        EXPECT_EQ(Count(wire, REQ_SET_TIMEBASE), c.sentWValue ? 1 : 0);
        EXPECT_TRUE(rig.window.messages.empty());
        EXPECT_EQ(rig.logic.screen.Picture(), rig.analyzer.Memory());
        EXPECT_DOUBLE_EQ(rig.logic.screen.Recording().sampling->operatorPeriodUs, std::stod(c.entry));
    }
}

struct EarlyEnd {
    const char* name;
    std::function<void(Rig&)> arrange;
    std::vector<std::string> shape;
    Messages messages;
    Lines log;  // the lines after the setting's
    bool readBack = false;  // ended like "回传数据" and "刷新": kept and drawn
};

TEST(OneStepCapture, EndsEarlyWithTheMessagesOfTheCommandsItDoes)
{
    const InjectedReply timeout{-ETIMEDOUT};
    const InjectedReply refused{-EPIPE};
    const EarlyEnd cases[] = {
        {"no analyzer", [](Rig& r) { r.usb.SetOpenFails(r.analyzerDevice, true); }, {}, {NOT_CONNECTED}, {}},
        {"entry is no number", [](Rig& r) { r.window.entry = "abc"; }, {}, {NOT_A_NUMBER}, {}},
        {"setting refused",
         [](Rig& r) { r.analyzer.ScriptReplies(REQ_SET_TIMEBASE, {InjectedReply{1, true, {TIMEBASE_REFUSED}}}); },
         {"SET_TIMEBASE"}, {REFUSED}, {}},
        {"setting unanswered",
         [=](Rig& r) { r.analyzer.ScriptReplies(REQ_SET_TIMEBASE, {timeout, timeout, timeout}); },
         {"SET_TIMEBASE"}, {NO_REPLY}, {}},
        {"setting answered with an unknown byte",
         [](Rig& r) { r.analyzer.ScriptReplies(REQ_SET_TIMEBASE, {InjectedReply{1, true, {0x42}}}); },
         {"SET_TIMEBASE"}, {}, {UNCONFIRMED}},
        {"status refused",
         [=](Rig& r) { r.analyzer.ScriptReplies(REQ_STATUS, {refused, refused, refused}); },
         {"SET_TIMEBASE", "START", "STATUS"}, {BUSY}, {}},
        {"status unanswered",
         [=](Rig& r) { r.analyzer.ScriptReplies(REQ_STATUS, {timeout, timeout, timeout}); },
         {"SET_TIMEBASE", "START", "STATUS"}, {BUSY}, {}},
        {"capture never ends (no trigger)", [](Rig& r) { r.analyzer.SetTriggerDelayMicros(3'600'000'000); },
         {"SET_TIMEBASE", "START", "STATUS"}, {}, {NOT_FINISHED}},
        {"unplugged while sampling", [](Rig& r) { r.analyzer.UnplugAt(r.analyzer.RequestCount() + 4); },
         {"SET_TIMEBASE", "START", "STATUS"}, {}, {DISCONNECTED}},
        {"read-back times out",
         [=](Rig& r) { r.analyzer.ScriptReplies(REQ_READ_CHUNK, {timeout, timeout, timeout}); },
         {"SET_TIMEBASE", "START", "STATUS", "READ_CHUNK"}, {},
         {"回传数据不完整：164 个数据块中有 164 个读取失败或数据不足，这些位置保留了原有数据"}, true},
    };
    for (const EarlyEnd& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.arrange(rig);
        rig.Run();

        EXPECT_EQ(Shape(rig.analyzer.Requests()), c.shape);
        EXPECT_EQ(rig.window.messages, c.messages);
        Lines log = rig.window.log;
        if (!log.empty() && log.front().rfind("设置参数：", 0) == 0)
            log.erase(log.begin());
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(rig.readBacks, c.readBack ? 1 : 0);
        EXPECT_EQ(rig.Drawn(), c.readBack);
        EXPECT_EQ(rig.running, (std::vector<bool>{true, false}));
        EXPECT_FALSE(rig.logic.oneStep.Running());
        EXPECT_EQ(rig.logic.oneStep.Step(), std::nullopt);
    }
}

// A capture that never ends is left at its expected time (the real period × 32768) plus a quarter
// and one second.
TEST(OneStepCapture, WaitEndsWithinItsBound)
{
    const struct Row {
        const char* entry;
        std::int64_t boundMicros;
        std::int64_t pollMicros;  // the status is asked for at this interval
        int expectedMs;
    } rows[] = {
        {"0.66", 21'845 + 5'461 + 1'000'000, 10'000, 21},       // sampled every 4/6 µs
        {"1", 38'229 + 9'557 + 1'000'000, 10'000, 38},          // every 7/6 µs
        {"100", 3'320'490 + 830'122 + 1'000'000, 66'000, 3320},  // every 76 × 8/6 µs: the quarter shows
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        Rig rig;
        rig.window.Type(row.entry);
        rig.analyzer.SetTriggerDelayMicros(3'600'000'000);
        rig.Run();
        // Polled to the bound and not much past it: one poll interval and its transfer.
        EXPECT_GE(rig.clock.NowMicros(), row.boundMicros);
        EXPECT_LE(rig.clock.NowMicros(), row.boundMicros + row.pollMicros + 10'000);
        // The bar followed the expected time, in milliseconds: the real period × 32768.
        EXPECT_EQ(rig.window.progressMax, row.expectedMs);
    }
}

TEST(OneStepCapture, EscStopsTheWaitAtOnceAndTheReadBackWithItsClosingRequest)
{
    {
        SCOPED_TRACE("while sampling");
        Rig rig;
        rig.Run([&](int step) {
            if (step == 2)
                rig.logic.oneStep.Stop();
        });
        EXPECT_EQ(Shape(rig.analyzer.Requests()), (std::vector<std::string>{"SET_TIMEBASE", "START", "STATUS"}));
        EXPECT_EQ(Count(rig.analyzer.Requests(), REQ_STATUS), 2);
        EXPECT_EQ(rig.window.log.back(), STOPPED);
        EXPECT_EQ(rig.readBacks, 0);
        EXPECT_FALSE(rig.Drawn());
        EXPECT_EQ(rig.running, (std::vector<bool>{true, false}));
    }
    {
        SCOPED_TRACE("while reading back");
        Rig rig;
        int readSteps = 0;
        rig.Run([&](int) {
            if (Count(rig.analyzer.Requests(), REQ_READ_CHUNK) > 0 && ++readSteps == 2)
                rig.logic.oneStep.Stop();
        });
        const std::vector<WireRequest>& wire = rig.analyzer.Requests();
        EXPECT_EQ(Shape(wire),
                  (std::vector<std::string>{"SET_TIMEBASE", "START", "STATUS", "READ_CHUNK", "READ_DONE"}));
        EXPECT_EQ(Count(wire, REQ_READ_CHUNK), 2 * READBACK_CHUNKS_PER_STEP);
        EXPECT_EQ(rig.analyzer.State(), STATE_IDLE);  // the analyzer left "returning data"
        // Kept and drawn as far as it came, as every read-back ends.
        const Lines tail(rig.window.log.end() - 2, rig.window.log.end());
        EXPECT_EQ(tail, (Lines{"回传数据不完整：164 个数据块中有 148 个读取失败或数据不足，这些位置保留了原有数据", STOPPED}));
        EXPECT_EQ(rig.readBacks, 1);
        EXPECT_TRUE(rig.Drawn());
        EXPECT_EQ(rig.running, (std::vector<bool>{true, false}));
    }
}

}  // namespace

// "采样参数设置" through the window: the unit list, the live check while typing, and
// "设置采样参数" with what reaches the analyzer.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "TestRig.h"

namespace {

using Message = RecordingWindow::Message;
using Messages = std::vector<Message>;

// Each Message is a pair of strings compared whole with what the window recorded. The expected
// lists keep the order of showing, so a doubled OUT_OF_RANGE means the check ran twice.
const Message NOT_A_NUMBER{"请检查所填参数是否为有效数字", "错误"};
const Message OUT_OF_RANGE{"所填参数超出范围，本系统时基范围最长为43.5ms,频率范围为25Hz~6MHz", "错误"};
const Message ACCEPTED{"OK", "OK"};
const Message REFUSED{"错误", "错误"};
const Message NO_REPLY{"采样参数发送失败：分析仪无有效应答", "错误"};
const Message NOT_CONNECTED{"硬件未连接", "错误"};

const std::string INITIAL_LABEL = "采样总时长为：";
std::string Duration(const std::string& figure) { return "采样总时长为：" + figure + "ms"; }

// These are indexes for window.mode and window.unit. The unit list holds us and ms in period mode
// and kHz and MHz in frequency mode, so the same index means a different unit in each mode.
constexpr int PERIOD = 0, FREQUENCY = 1;
constexpr int US = 0, MS = 1, KHZ = 0, MHZ = 1;

std::string RowName(int mode, int unit, const std::string& text)
{
    return "mode " + std::to_string(mode) + " unit " + std::to_string(unit) + " text \"" + text + "\"";
}

// Switching mode only refills the unit list and selects its first entry. The entry keeps the rig's
// starting "0.66" without a change event, and the label and messages stay as they were.
TEST(SamplingControl, ModeRefillsTheUnitsAndLeavesEntryAndLabel)
{
    TestRig rig;
    rig.window.labels[LabelId::Label1] = Duration("21.6262");
    const struct {
        int mode;
        std::vector<std::string> units;
    } cases[] = {{1, {"kHz", "MHz"}}, {0, {"us", "ms"}}, {2, {"kHz", "MHz"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // The unit is set to 1 before each switch so that the reset to 0 can be seen.
        rig.window.unit = 1;
        rig.window.mode = c.mode;
        rig.logic.sampling.SwitchMode();
        EXPECT_EQ(rig.window.units, c.units);
        EXPECT_EQ(rig.window.unit, 0);
    }
    EXPECT_EQ(rig.window.entry, "0.66");
    EXPECT_EQ(rig.window.entryChangeEvents, 0);
    EXPECT_EQ(rig.window.labels[LabelId::Label1], Duration("21.6262"));
    EXPECT_TRUE(rig.window.messages.empty());
}

// The separator is the decimal separator the window reports, which is "." unless a row says
// otherwise.
struct TypingCase {
    int mode;
    int unit;
    std::string text;
    Messages messages;
    std::string entryAfter;
    std::string labelAfter;
    std::string separator = ".";
};

// The operator types; a rejected entry is cleared, and clearing runs the check once more.
TEST(SamplingControl, LiveCheckWhileTyping)
{
    // In period mode an empty entry passes with 0.0000, so a rejected entry costs one message. In
    // frequency mode an empty entry is out of range, so a rejected entry that gets cleared is
    // refused a second time and the label is never written. "0" and "0.1" pass here even though
    // setting refuses them. With a "," separator, "0.66" is not a number.
    const TypingCase cases[] = {
        {PERIOD, US, "0.66", {}, "0.66", Duration("21.6262")},
        {PERIOD, US, "0.1", {}, "0.1", Duration("3.2767")},
        {PERIOD, US, "0", {}, "0", Duration("0.0000")},
        {PERIOD, US, "", {}, "", Duration("0.0000")},
        {PERIOD, US, "43520", {}, "43520", Duration("1426019.8400")},
        {PERIOD, MS, "43.52", {}, "43.52", Duration("1426019.8400")},
        {PERIOD, US, "-1", {OUT_OF_RANGE}, "", Duration("0.0000")},
        {PERIOD, MS, "43.53", {OUT_OF_RANGE}, "", Duration("0.0000")},
        {PERIOD, US, "abc", {NOT_A_NUMBER}, "", Duration("0.0000")},
        {PERIOD, US, "   ", {NOT_A_NUMBER}, "", Duration("0.0000")},
        {FREQUENCY, MHZ, "6.26", {}, "6.26", Duration("5.2343")},
        {FREQUENCY, KHZ, "0.025", {}, "0.025", Duration("1310680.0000")},
        {FREQUENCY, KHZ, "0", {OUT_OF_RANGE, OUT_OF_RANGE}, "", INITIAL_LABEL},
        {FREQUENCY, KHZ, "0.022", {OUT_OF_RANGE, OUT_OF_RANGE}, "", INITIAL_LABEL},
        {FREQUENCY, MHZ, "", {OUT_OF_RANGE}, "", INITIAL_LABEL},
        {FREQUENCY, KHZ, "abc", {NOT_A_NUMBER, OUT_OF_RANGE}, "", INITIAL_LABEL},
        {PERIOD, US, "0,66", {}, "0,66", Duration("21,6262"), ","},
        {PERIOD, US, "0.66", {NOT_A_NUMBER}, "", Duration("0,0000"), ","},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(RowName(c.mode, c.unit, c.text) + " separator " + c.separator);
        TestRig rig;
        rig.window.mode = c.mode;
        rig.window.unit = c.unit;
        rig.window.separator = c.separator;
        rig.window.entry = "9";  // set without an event, so that typing always changes the text
        // Type raises the change event. A rejection clears the entry, and the clearing raises the
        // event again, which is where a second message comes from. An entry that is empty already
        // stays empty and raises no second event.
        rig.window.Type(c.text);
        EXPECT_EQ(rig.window.messages, c.messages);
        EXPECT_EQ(rig.window.entry, c.entryAfter);
        EXPECT_EQ(rig.window.labels[LabelId::Label1], c.labelAfter);
        // The live check neither stores nor sends anything.
        EXPECT_EQ(rig.logic.setting.SamplePeriodUs, 0.66);
        // usb_control_msg is counted at the USB layer, so a count of 0 means no transfer was even
        // tried.
        EXPECT_TRUE(rig.window.log.empty());
        EXPECT_EQ(rig.usb.CountCalls("usb_control_msg"), 0);
    }
}

// log and wValue are empty for rejected rows. wValue carries the prescaler code in its high byte
// and the timer count in its low byte, so 0x021F for 42.6 µs is code 2 with count 31. The log line
// lists the count first: "3 1" goes with 0x0103.
struct SettingCase {
    int mode;
    int unit;
    std::string text;
    Messages messages;
    std::optional<std::string> log;
    std::optional<std::uint16_t> wValue;
    double periodAfter;
    std::string entryAfter;
    std::string labelAfter;
};

TEST(SamplingControl, SettingSendsTheTimeBase)
{
    // Frequencies are stored as periods: 0.025 kHz becomes 40000 µs, and 6250 kHz and 6.25 MHz
    // both become 0.16. 6 MHz stores 1/6, not 0.16, yet still gives count 0. An accepted setting
    // leaves the label untouched. The setting check is stricter than the live one: "0.1", "0" and
    // "" are refused here.
    const SettingCase cases[] = {
        {PERIOD, US, "0.66", {ACCEPTED}, "设置参数：3 1", 0x0103, 0.66, "0.66", INITIAL_LABEL},
        {PERIOD, US, "0.16", {ACCEPTED}, "设置参数：0 1", 0x0100, 0.16, "0.16", INITIAL_LABEL},
        {PERIOD, US, "42.6", {ACCEPTED}, "设置参数：31 2", 0x021F, 42.6, "42.6", INITIAL_LABEL},
        {PERIOD, MS, "43.52", {ACCEPTED}, "设置参数：255 7", 0x07FF, 43520, "43.52", INITIAL_LABEL},
        {FREQUENCY, KHZ, "0.025", {ACCEPTED}, "设置参数：234 7", 0x07EA, 40000, "0.025", INITIAL_LABEL},
        {FREQUENCY, KHZ, "1", {ACCEPTED}, "设置参数：187 3", 0x03BB, 1000, "1", INITIAL_LABEL},
        {FREQUENCY, KHZ, "6250", {ACCEPTED}, "设置参数：0 1", 0x0100, 0.16, "6250", INITIAL_LABEL},
        {FREQUENCY, MHZ, "6.25", {ACCEPTED}, "设置参数：0 1", 0x0100, 0.16, "6.25", INITIAL_LABEL},
        {FREQUENCY, MHZ, "6", {ACCEPTED}, "设置参数：0 1", 0x0100, 1.0 / 6, "6", INITIAL_LABEL},
        // rejected: nothing stored, logged or sent; the cleared entry is checked once more
        {PERIOD, US, "0.1", {OUT_OF_RANGE}, {}, {}, 0.66, "", Duration("0.0000")},
        {PERIOD, US, "0", {OUT_OF_RANGE}, {}, {}, 0.66, "", Duration("0.0000")},
        {PERIOD, MS, "43.53", {OUT_OF_RANGE}, {}, {}, 0.66, "", Duration("0.0000")},
        {PERIOD, US, "abc", {NOT_A_NUMBER}, {}, {}, 0.66, "", Duration("0.0000")},
        {PERIOD, US, "", {NOT_A_NUMBER}, {}, {}, 0.66, "", INITIAL_LABEL},  // already empty: no second check
        {FREQUENCY, MHZ, "6.26", {OUT_OF_RANGE, OUT_OF_RANGE}, {}, {}, 0.66, "", INITIAL_LABEL},
        {FREQUENCY, KHZ, "0", {OUT_OF_RANGE, OUT_OF_RANGE}, {}, {}, 0.66, "", INITIAL_LABEL},
        {FREQUENCY, KHZ, "abc", {NOT_A_NUMBER, OUT_OF_RANGE}, {}, {}, 0.66, "", INITIAL_LABEL},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(RowName(c.mode, c.unit, c.text));
        TestRig rig;
        // The rig has to be connected so the request reaches the emulated analyzer. The
        // unconnected path is tested separately.
        ASSERT_TRUE(rig.Connect());
        rig.window.mode = c.mode;
        rig.window.unit = c.unit;
        // The entry is assigned without Type, so no live check runs first. Every message comes
        // from ApplySampling and from the clearing it causes.
        rig.window.entry = c.text;
        rig.logic.sampling.ApplySampling();

        EXPECT_EQ(rig.window.messages, c.messages);
        EXPECT_EQ(rig.window.log, c.log ? std::vector<std::string>{*c.log} : std::vector<std::string>{});
        EXPECT_EQ(rig.logic.setting.SamplePeriodUs, c.periodAfter);
        EXPECT_EQ(rig.window.entry, c.entryAfter);
        EXPECT_EQ(rig.window.labels[LabelId::Label1], c.labelAfter);
        const auto& sent = rig.analyzer.Requests();
        if (!c.wValue) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        // 0xC0 is a vendor request to the device with data going device-to-host, as the USB
        // bmRequestType bits define. The reply is read into 4 bytes.
        EXPECT_EQ(sent[0].bmRequestType, 0xC0);
        EXPECT_EQ(sent[0].bRequest, REQ_SET_TIMEBASE);
        EXPECT_EQ(sent[0].wValue, *c.wValue);
        EXPECT_EQ(sent[0].wIndex, 0);
        EXPECT_EQ(sent[0].wLength, 4);
        // The emulated analyzer decodes wValue the same way, so its low byte is the timer count
        // and its high byte the prescaler code.
        EXPECT_EQ(rig.analyzer.TimerCount(), *c.wValue & 0xFF);
        EXPECT_EQ(rig.analyzer.PrescalerCode(), *c.wValue >> 8);
    }
}

// Times repeats one reply n times and Then joins two lists, which keeps the long reply scripts
// short.
std::vector<InjectedReply> Times(int n, InjectedReply reply) { return std::vector<InjectedReply>(n, reply); }
std::vector<InjectedReply> Then(std::vector<InjectedReply> a, const std::vector<InjectedReply>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TimeBaseReplyCase {
    const char* name;
    // Each request uses up the next scripted reply. After the script runs out, the analyzer gives
    // its normal answer.
    std::vector<InjectedReply> replies;  // the analyzer's own answers follow
    bool unplugged;
    std::size_t requests;
    Messages messages;
};

// Repeated until exactly one byte comes back, within the bounds; only that byte counts.
TEST(SamplingControl, TimeBaseReplies)
{
    // A negative first value is an error status instead of a byte count.
    const InjectedReply fails{-EPIPE};
    // Any count other than 1 sends the request again, so five scripted replies plus the analyzer's
    // own make 6 requests. Three failures in a row end the retries with NO_REPLY, but failures
    // with other replies between them do not add up. A 0x01 byte is accepted silently. The last
    // rows show 5000 requests as the most that are sent.
    const TimeBaseReplyCase cases[] = {
        {"accepted", {}, false, 1, {ACCEPTED}},
        {"refused", {{1, true, {0xFF}}}, false, 1, {REFUSED}},
        {"a byte without meaning", {{1, true, {0x01}}}, false, 1, {}},
        {"4 bytes, then 1", {{4, true, {0xFF}}}, false, 2, {ACCEPTED}},
        {"every count but 1 repeats", {{0}, {2}, {3}, {4}, fails}, false, 6, {ACCEPTED}},
        {"failures apart from each other", {fails, fails, {0}, fails, fails}, false, 6, {ACCEPTED}},
        {"three failures in a row", Times(3, fails), false, 3, {NO_REPLY}},
        // Gone at the first request: nothing more is sent, and the run log says why.
        {"unplugged", {}, true, 1, {NO_REPLY}},
        {"a timeout uses up the time", {{-ETIMEDOUT}}, false, 1, {NO_REPLY}},
        {"one byte just before the time is up", Times(4999, {4}), false, 5000, {ACCEPTED}},
        {"never one byte", Times(5000, {4}), false, 5000, {NO_REPLY}},
        {"never one byte, with failures", Then(Times(4000, {0}), Then({fails, fails}, Times(1000, {0}))), false,
         5000, {NO_REPLY}},
    };
    for (const TimeBaseReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        ASSERT_TRUE(rig.Connect());
        rig.analyzer.ScriptReplies(REQ_SET_TIMEBASE, c.replies);
        // RequestCount is the number of requests so far, Connect's included, so the analyzer goes
        // away at the very next request, the first time-base one.
        if (c.unplugged)
            rig.analyzer.UnplugAt(rig.analyzer.RequestCount());
        rig.window.entry = "0.66";
        rig.logic.sampling.ApplySampling();

        EXPECT_EQ(rig.window.messages, c.messages);
        // Stored and logged before anything is sent, whatever the analyzer answers.
        std::vector<std::string> log{"设置参数：3 1"};
        if (c.unplugged)
            log.push_back("分析仪已断开：重新接上后按“连接”即可继续");
        EXPECT_EQ(rig.window.log, log);
        // Only an unplugged analyzer turns the connect control back on, which matches the second
        // log line.
        EXPECT_EQ(rig.window.connectEnabled, c.unplugged);
        EXPECT_EQ(rig.logic.setting.SamplePeriodUs, 0.66);
        const auto& sent = rig.analyzer.Requests();
        EXPECT_EQ(sent.size(), c.requests);
        // Every retry sends the same request unchanged, 0x0103 for 0.66 µs.
        for (const WireRequest& r : sent) {
            ASSERT_EQ(r.bRequest, REQ_SET_TIMEBASE);
            ASSERT_EQ(r.wValue, 0x0103);
            ASSERT_EQ(r.wIndex, 0);
            ASSERT_EQ(r.wLength, 4);
        }
    }
}

// Without an open analyzer the setting is stored and logged, but nothing is sent.
TEST(SamplingControl, SettingWithoutAnAnalyzer)
{
    // Both rows lack a connection: in one the analyzer is present but never connected, in the
    // other Connect fails. Its message is cleared so that only ApplySampling's messages are
    // compared.
    for (bool onTheBus : {true, false}) {
        SCOPED_TRACE(onTheBus ? "analyzer on the bus, not connected" : "no analyzer on the bus");
        TestRig rig(onTheBus);
        if (!onTheBus) {
            ASSERT_FALSE(rig.Connect());
            rig.window.messages.clear();
        }
        rig.window.entry = "100";
        rig.logic.sampling.ApplySampling();
        EXPECT_EQ(rig.window.messages, Messages{NOT_CONNECTED});
        // 100 µs gives code 2 with count 75, and it is logged and stored before the missing
        // connection is noticed.
        EXPECT_EQ(rig.window.log, std::vector<std::string>{"设置参数：75 2"});
        EXPECT_EQ(rig.logic.setting.SamplePeriodUs, 100);
        EXPECT_EQ(rig.usb.CountCalls("usb_control_msg"), 0);
    }
}

}  // namespace

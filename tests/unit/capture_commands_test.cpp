// "开始采样", "状态回报", "存储器测试" and "回传数据" against the emulated analyzer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CaptureCommands.h"
#include "TestRig.h"

namespace {

using Message = RecordingWindow::Message;
using Messages = std::vector<Message>;
using Lines = std::vector<std::string>;

const Message BUSY{"采样忙，请稍后重试", "错误"};
const Message MEMTEST_FINISHED{"MEMTEST FINISHED", "OK"};
const Message MEMTEST_UNFINISHED{"存储器测试未完成：分析仪在规定时间内未报告结果", "错误"};
const Message NOT_CONNECTED{"硬件未连接", "错误"};

// A stalled transfer, used wherever a case needs a reply that fails.
const InjectedReply FAILS{-EPIPE};
const std::string DISCONNECTED = "分析仪已断开：重新接上后按“连接”即可继续";

// "C0 03 0001 0000 200": request type, code, wValue, wIndex, wLength.
std::string Wire(std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index, int length)
{
    // 40 bytes hold the longest line: two bytes, two words and a length of up to five digits, with
    // spaces and the terminator. The length is decimal while the other fields are hex.
    char text[40];
    std::snprintf(text, sizeof text, "%02X %02X %04X %04X %d", type, request, value, index, length);
    return text;
}
// Turns what the analyzer recorded into the same text, so a whole exchange compares as one vector
// and a mismatch prints readably.
std::vector<std::string> WireOf(const std::vector<WireRequest>& requests)
{
    std::vector<std::string> out;
    for (const WireRequest& r : requests)
        out.push_back(Wire(r.bmRequestType, r.bRequest, r.wValue, r.wIndex, r.wLength));
    return out;
}

// Connects in the constructor unless told not to. EXPECT keeps the case running if connecting
// fails, so its own checks still report.
struct Rig : TestRig {
    explicit Rig(bool connected = true)
    {
        if (connected) {
            EXPECT_TRUE(Connect());
        }
    }
    CaptureCommands& capture() { return logic.capture; }
};

TEST(CaptureCommands, StartSendsOneRequestAndShowsNothing)
{
    // Starting shows nothing whether the analyzer answers or fails; without a connection it does
    // not even send.
    const struct {
        const char* name;
        bool connected;
        std::optional<InjectedReply> reply;
        std::vector<std::string> wire;
    } cases[] = {
        {"answered", true, {}, {Wire(0xC0, REQ_START, 0, 0, 4)}},
        {"failed", true, FAILS, {Wire(0xC0, REQ_START, 0, 0, 4)}},
        {"not connected", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.connected);
        if (c.reply)
            rig.analyzer.ScriptReplies(REQ_START, {*c.reply});
        rig.capture().Start();
        EXPECT_EQ(WireOf(rig.analyzer.Requests()), c.wire);
        EXPECT_TRUE(rig.window.messages.empty());
        EXPECT_TRUE(rig.window.log.empty());
    }
}

TEST(CaptureCommands, StatusLineForEveryCode)
{
    // Every byte value is checked, so codes outside the four with a line must give null.
    for (int code = 0; code < 256; ++code) {
        const char* line = StatusLogLine(static_cast<std::uint8_t>(code));
        switch (code) {
        case 0: EXPECT_STREQ(line, "状态：空闲状态"); break;
        case 2: EXPECT_STREQ(line, "状态：回传数据"); break;
        case 4: EXPECT_STREQ(line, "状态：采样预备（等待触发）"); break;
        case 5: EXPECT_STREQ(line, "状态：正在采样"); break;
        default: EXPECT_EQ(line, nullptr) << "code " << code;
        }
    }
}

struct StatusCase {
    const char* name;
    std::optional<InjectedReply> reply;  // otherwise the firmware's own
    Messages messages;
    Lines log;
    bool connected = true;
    bool startFirst = false;
};

// A count other than 5 is "busy"; the state byte is still reported when at least one byte came.
TEST(CaptureCommands, StatusReport)
{
    // Anything but exactly 5 bytes shows the busy message, and a known state byte is logged
    // whenever one came. For example, 3 bytes with state 5 give both the busy message and the
    // sampling line, while 5 bytes with unknown state 7 give nothing at all.
    const StatusCase cases[] = {
        {"idle analyzer", {}, {}, {"状态：空闲状态"}},
        {"armed after start", {}, {}, {"状态：采样预备（等待触发）"}, true, true},
        {"5 bytes, state 4", InjectedReply{5, true, {4}}, {}, {"状态：采样预备（等待触发）"}},
        {"5 bytes, state 2", InjectedReply{5, true, {2}}, {}, {"状态：回传数据"}},
        {"5 bytes, unknown state 7", InjectedReply{5, true, {7}}, {}, {}},
        {"3 bytes, state 5", InjectedReply{3, true, {5}}, {BUSY}, {"状态：正在采样"}},
        {"1 byte, state 0", InjectedReply{1, true, {0}}, {BUSY}, {"状态：空闲状态"}},
        {"4 bytes, state 4", InjectedReply{4, true, {4}}, {BUSY}, {"状态：采样预备（等待触发）"}},
        {"8 bytes, state 5", InjectedReply{8, true, {5}}, {BUSY}, {"状态：正在采样"}},
        {"3 bytes, unknown state 255", InjectedReply{3, true, {255}}, {BUSY}, {}},
        {"no byte", InjectedReply{0}, {BUSY}, {}},
        {"failed", FAILS, {BUSY}, {}},
        {"not connected", {}, {BUSY}, {}, false},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.connected);
        if (c.startFirst) {
            // The request sent by Start is cleared so only the status request is compared below.
            rig.capture().Start();
            rig.analyzer.ClearRequests();
        }
        if (c.reply)
            rig.analyzer.ScriptReplies(REQ_STATUS, {*c.reply});
        rig.capture().ReportStatus();
        EXPECT_EQ(rig.window.messages, c.messages);
        EXPECT_EQ(rig.window.log, c.log);
        // The status request always asks for 8 bytes, even though a full answer is 5.
        const std::vector<std::string> wire =
            c.connected ? std::vector<std::string>{Wire(0xC0, REQ_STATUS, 0, 0, 8)} : std::vector<std::string>{};
        EXPECT_EQ(WireOf(rig.analyzer.Requests()), wire);
    }
}

struct MemtestCase {
    const char* name;
    std::vector<InjectedReply> replies;  // the firmware answers after them
    std::size_t requests;
    Messages messages;
    std::int64_t memtestMicros = 0;
    bool neverFinishes = false;
    bool unplugged = false;
};

// Builds replies that only set a count, such as {0} or {-EPIPE}, one per number given.
std::vector<InjectedReply> Counts(std::initializer_list<int> counts)
{
    std::vector<InjectedReply> out;
    for (int c : counts)
        out.push_back(InjectedReply{c});
    return out;
}

// Polled with an all-zero block until exactly one byte comes back, within the bounds.
TEST(CaptureCommands, MemoryTest)
{
    // A zero count in "failures apart" breaks the run of failures, so two pairs of stalls never
    // reach three in a row and the test ends after six requests. Two timeouts use up the time
    // limit, and "never finishes" stops after 10,000 polls.
    const MemtestCase cases[] = {
        {"counts 0, 8, then 1", Counts({0, 8, 1}), 3, {MEMTEST_FINISHED}},
        {"the firmware's test of 20 ms", {}, 21, {MEMTEST_FINISHED}, 20'000},
        {"failures apart from each other", Counts({-EPIPE, -EPIPE, 0, -EPIPE, -EPIPE, 1}), 6, {MEMTEST_FINISHED}},
        {"three failures in a row", Counts({-EPIPE, -EPIPE, -EPIPE}), 3, {MEMTEST_UNFINISHED}},
        {"unplugged", {}, 1, {MEMTEST_UNFINISHED}, 0, false, true},
        {"two timeouts use up the time", Counts({-ETIMEDOUT, -ETIMEDOUT}), 2, {MEMTEST_UNFINISHED}},
        {"never finishes", {}, 10'000, {MEMTEST_UNFINISHED}, 0, true},
    };
    for (const MemtestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.analyzer.SetMemtestDurationMicros(c.memtestMicros);
        rig.analyzer.SetMemtestNeverFinishes(c.neverFinishes);
        rig.analyzer.ScriptReplies(REQ_MEMTEST, c.replies);
        if (c.unplugged)
            rig.analyzer.UnplugAt(rig.analyzer.RequestCount());
        rig.capture().RunMemoryTest();
        EXPECT_EQ(rig.window.messages, c.messages);
        // Only an unplug adds the disconnect line; every other failed test shows just the
        // unfinished message.
        EXPECT_EQ(rig.window.log, c.unplugged ? Lines{DISCONNECTED} : Lines{});
        const auto wire = WireOf(rig.analyzer.Requests());
        EXPECT_EQ(wire, std::vector<std::string>(c.requests, Wire(0xC0, REQ_MEMTEST, 0, 0, 8)));
    }
}

TEST(CaptureCommands, MemoryTestWithoutAnAnalyzer)
{
    // Without a connection the memory test shows the not-connected message and makes no control
    // transfer at all.
    Rig rig(false);
    rig.capture().RunMemoryTest();
    EXPECT_EQ(rig.window.messages, Messages{NOT_CONNECTED});
    EXPECT_EQ(rig.usb.CountCalls("usb_control_msg"), 0);
}

// --- read-back ---

constexpr std::uint8_t STALE = 0xEE;

// Never STALE, and different in every chunk, so a chunk at a wrong offset shows.
SampleArray Pattern()
{
    SampleArray memory{};
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>((i * 3 + i / 200) & 0x7F);
    return memory;
}

// The wire of one read-back: 163 chunks of 200 bytes, one of 168, counter from 1, then the done request.
std::vector<std::string> ReadBackWire()
{
    std::vector<std::string> wire;
    // wValue counts chunks from 1, and the done request carries 164, the number of chunks, with a
    // length of 1.
    for (int k = 0; k < 164; ++k)
        wire.push_back(Wire(0xC0, REQ_READ_CHUNK, static_cast<std::uint16_t>(k + 1), 0, k < 163 ? 200 : 168));
    wire.push_back(Wire(0xC0, REQ_READ_DONE, 164, 0, 1));
    return wire;
}

TEST(CaptureCommands, ReadBackFillsTheSampleBuffer)
{
    Rig rig;
    const SampleArray memory = Pattern();
    rig.analyzer.SetMemory(memory);
    std::vector<int> positions{0};
    // The positions expected: 0, then 200 to 32600 in steps of 200 (163 values), then 32768, for
    // 165 in all.
    for (int p = 200; p < 32768; p += 200)
        positions.push_back(p);
    positions.push_back(32768);
    ASSERT_EQ(positions.size(), 165u);

    // The counter starts afresh with every read-back.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("read-back " + std::to_string(run + 1));
        { SampleArray filled; filled.fill(STALE); PutSamples(rig.logic.screen, filled); }
        rig.window.progressPositions.clear();
        // Reset to 100 so that the 32768 checked below proves the read-back set the maximum again
        // on this run.
        rig.window.progressMax = 100;
        rig.analyzer.ClearRequests();

        rig.capture().ReadBack();
        EXPECT_TRUE(rig.logic.screen.Picture() == memory);
        EXPECT_EQ(WireOf(rig.analyzer.Requests()), ReadBackWire());
        EXPECT_EQ(rig.window.progressMax, 32768);
        EXPECT_EQ(rig.window.progressPositions, positions);
        EXPECT_TRUE(rig.window.messages.empty());
        EXPECT_TRUE(rig.window.log.empty());
    }
}

struct BadReadBackCase {
    const char* name;
    std::vector<std::pair<int, InjectedReply>> chunkReplies;  // chunk number, reply
    std::optional<int> unplugAtChunk;
    // Each range covers the bytes of the chunks that failed or came short. Chunk 5 starts at 5 x
    // 200 = 1000, so a failure keeps 1000 to 1200 and a 50-byte reply keeps 1050 to 1200.
    std::vector<std::pair<int, int>> stale;  // [from, to) of SampleBuffer that keeps its old bytes
    int incomplete;
    bool connected = true;
};

// Failed or short chunks keep the old bytes where nothing arrived, later chunks still land
// at their own offsets, and one line tells how many chunks came back incomplete.
TEST(CaptureCommands, ReadBackWithBadChunks)
{
    // Chunk 163 starts at 32600, so 100 bytes keep 32700 to 32768. An unplug at chunk 100 keeps
    // everything from 20000 on, and chunks 100 to 163 make 64 incomplete.
    const BadReadBackCase cases[] = {
        {"chunk 5 fails", {{5, FAILS}}, {}, {{1000, 1200}}, 1},
        {"chunk 5 short", {{5, {50}}}, {}, {{1050, 1200}}, 1},
        {"chunk 5 brings no byte", {{5, {0}}}, {}, {{1000, 1200}}, 1},
        {"first and last chunks short", {{0, {199}}, {163, {100}}}, {}, {{199, 200}, {32700, 32768}}, 2},
        {"unplugged at chunk 100", {}, 100, {{20000, 32768}}, 64},
        {"not connected", {}, {}, {{0, 32768}}, 164, false},
    };
    const SampleArray memory = Pattern();
    for (const BadReadBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.connected);
        rig.analyzer.SetMemory(memory);
        { SampleArray filled; filled.fill(STALE); PutSamples(rig.logic.screen, filled); }
        // Chunk numbers in the table count from the first request of the read-back, not from the
        // start of the analyzer's record.
        const std::size_t first = rig.analyzer.RequestCount();
        for (const auto& [chunk, reply] : c.chunkReplies)
            rig.analyzer.InjectReply(first + static_cast<std::size_t>(chunk), reply);
        if (c.unplugAtChunk)
            rig.analyzer.UnplugAt(first + static_cast<std::size_t>(*c.unplugAtChunk));

        rig.capture().ReadBack();

        SampleArray expected = memory;
        for (const auto& [from, to] : c.stale)
            std::fill(expected.begin() + from, expected.begin() + to, STALE);
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(rig.logic.screen.Picture()[i], expected[i]) << "sample " << i;
        // An analyzer gone from the bus is asked nothing more, not even REQ_READ_DONE.
        std::vector<std::string> wire = c.connected ? ReadBackWire() : std::vector<std::string>{};
        if (c.unplugAtChunk)
            wire.resize(static_cast<std::size_t>(*c.unplugAtChunk) + 1);
        EXPECT_EQ(WireOf(rig.analyzer.Requests()), wire);
        Lines log{"回传数据不完整：164 个数据块中有 " + std::to_string(c.incomplete) +
                  " 个读取失败或数据不足，这些位置保留了原有数据"};
        if (c.unplugAtChunk)
            log.push_back(DISCONNECTED);
        EXPECT_EQ(rig.window.log, log);
        EXPECT_TRUE(rig.window.messages.empty());
        // 0, one position per chunk asked for, and the end.
        EXPECT_EQ(rig.window.progressPositions.size(), c.unplugAtChunk ? *c.unplugAtChunk + 3u : 165u);
        // The bar ends at 32768 even when the read-back stopped early.
        EXPECT_EQ(rig.window.progressPosition(), 32768);
    }
}

}  // namespace

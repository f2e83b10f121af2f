// The analyzer session's results against the emulated analyzer on the in-process bus: what
// each operation came to, with libusb's error kept, and what it put on the wire.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "AnalyzerSession.h"
#include "tests/TestRig.h"
#include "tests/support/AnalyzerOnBus.h"

namespace {

// An opened session on the emulated analyzer's bus, shared by the table tests below so each row
// starts from a fresh bus and a claimed analyzer.
struct SessionOnBus : AnalyzerOnBus {
    AnalyzerSession session{usb, clock};
    void OpenIt() { ASSERT_EQ(session.Open().outcome, OpenOutcome::Connected); }
};

TEST(AnalyzerSession, OpenOutcomes)
{
    // One row per way an open can end, each built on a fresh clock and bus. plugged decides
    // whether the analyzer exists at all, openFails makes usb_open fail, accessible controls
    // whether its node can be used, and secondProgram has another session hold it first.
    const struct {
        const char* name;
        bool plugged, openFails, accessible, secondProgram;
        OpenOutcome outcome;
        int error;
    } rows[] = {
        {"connected", true, false, true, false, OpenOutcome::Connected, 0},
        {"not found", false, false, true, false, OpenOutcome::NotFound, 0},
        {"open fails", true, true, true, false, OpenOutcome::OpenFailed, 0},
        {"no permission", true, true, false, false, OpenOutcome::NoPermission, 0},
        {"opened read-only", true, false, false, false, OpenOutcome::NoPermission, 0},
        {"in use by another program", true, false, true, true, OpenOutcome::InUse, -EBUSY},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        EmulatedAnalyzer analyzer{clock};
        InProcessUsb usb{&clock};
        usb_bus* bus = usb.AddBus("001");
        // An unrelated device goes on the bus before the analyzer, so the session has to pass over
        // a device with other ids.
        usb.AddDevice(bus, 0x046D, 0xC52B);
        struct usb_device* device = row.plugged ? usb.AddDevice(bus, ANALYZER_VID, ANALYZER_PID, &analyzer) : nullptr;
        if (device != nullptr) {
            usb.SetOpenFails(device, row.openFails);
            usb.SetNodeAccessible(device, row.accessible);
        }
        // Opened only in the "in use" row; in every other row it stays closed and holds nothing.
        AnalyzerSession other{usb, clock};
        if (row.secondProgram) {
            ASSERT_EQ(other.Open().outcome, OpenOutcome::Connected);
        }

        AnalyzerSession session{usb, clock};
        const ConnectResult result = session.Open();
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.error, row.error);
        // The device node is reported whenever the analyzer is on the bus, even when the open then
        // fails or is refused.
        EXPECT_EQ(result.deviceNode, row.plugged ? "/dev/bus/usb/001/003" : "");
        EXPECT_EQ(session.IsOpen(), row.outcome == OpenOutcome::Connected);
        if (row.outcome == OpenOutcome::Connected) {
            EXPECT_TRUE(usb.Claimed(device));
        }
        // Opening is no business of the analyzer's: nothing on the wire, whatever came of it.
        EXPECT_TRUE(analyzer.Requests().empty());
        // A handle that could not be used is closed at once (a failed open gave none).
        const int held = (row.secondProgram ? 1 : 0) + (session.IsOpen() ? 1 : 0) + (row.openFails ? 1 : 0);
        EXPECT_EQ(usb.CountCalls("usb_open") - usb.CountCalls("usb_close"), held);
    }
}

TEST(AnalyzerSession, CloseReleasesTheAnalyzerForTheNextProgram)
{
    SessionOnBus bus;
    bus.OpenIt();
    AnalyzerSession second{bus.usb, bus.clock};
    EXPECT_EQ(second.Open().outcome, OpenOutcome::InUse);
    // A session that was refused has no handle, so a transfer on it reports -ENODEV without
    // reaching the analyzer.
    EXPECT_EQ(second.Status().transfer.error, -ENODEV);  // nothing sent by the refused one
    EXPECT_TRUE(bus.analyzer.Requests().empty());

    bus.session.Close();
    EXPECT_FALSE(bus.session.IsOpen());
    // The first claim, the refused claim of the second session, and the release done by Close, in
    // that order.
    EXPECT_EQ(bus.usb.Claims(), (std::vector<std::string>{"claim 0", "claim 0 busy", "release 0"}));
    EXPECT_EQ(bus.usb.Calls().back(), "usb_close");
    EXPECT_EQ(second.Open().outcome, OpenOutcome::Connected);
}

TEST(AnalyzerSession, TransfersKeepLibusbsError)
{
    // Each reply is scripted as count, success and data bytes. With {3, true, {5}}, 3 is not the
    // full 5 bytes, so the status is busy, yet the state byte 5 is still reported because at least
    // one byte came. {0} gives neither a full answer nor a state.
    const struct {
        InjectedReply reply;
        int count, error;
        const char* name;
        bool busy;
        std::optional<std::uint8_t> state;
    } rows[] = {
        {{5, true, {4}}, 5, 0, "", false, 4},
        {{3, true, {5}}, 3, 0, "", true, 5},
        {{0}, 0, 0, "", true, std::nullopt},
        {{-ETIMEDOUT, false}, 0, -ETIMEDOUT, "timeout", true, std::nullopt},
        {{-EPIPE, false}, 0, -EPIPE, "stall", true, std::nullopt},
        {{-EIO, false}, 0, -EIO, "I/O error", true, std::nullopt},
        {{-ENODEV, false}, 0, -ENODEV, "no device", true, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        SessionOnBus bus;
        bus.OpenIt();
        bus.analyzer.ScriptReplies(REQ_STATUS, {row.reply});
        const StatusResult status = bus.session.Status();
        EXPECT_EQ(status.transfer.count, row.count);
        EXPECT_EQ(status.transfer.error, row.error);
        // The error name is empty for 0 and a fixed word for each errno the table uses.
        EXPECT_EQ(UsbErrorName(status.transfer.error), row.name);
        EXPECT_EQ(status.Busy(), row.busy);
        EXPECT_EQ(status.state, row.state);
        // Only a device gone from the bus closes the session.
        EXPECT_EQ(bus.session.IsOpen(), row.error != -ENODEV);
        // The disconnect is reported once: the second TakeDisconnect returns false in every row.
        EXPECT_EQ(bus.session.TakeDisconnect(), row.error == -ENODEV);
        EXPECT_FALSE(bus.session.TakeDisconnect());
    }
}

TEST(AnalyzerSession, TimeBaseAndMemtestResults)
{
    const InjectedReply fails{-EPIPE};
    const struct {
        const char* name;
        std::vector<InjectedReply> replies;
        bool unplug;
        TimeBaseReply reply;
        RepeatEnd end;
        // Rows script the analyzer's replies to the time-base request; an empty list lets the
        // firmware answer itself. "4 bytes, then 1" shows that a reply of the wrong length is
        // retried, and the firmware's own one-byte answer on the second attempt is accepted. A
        // single timeout ends the repeat by the time limit after one attempt, while three stalls
        // end it as failures in a row.
        int attempts;
    } rows[] = {
        {"accepted", {}, false, TimeBaseReply::Accepted, RepeatEnd::Answered, 1},
        {"refused", {{1, true, {0xFF}}}, false, TimeBaseReply::Refused, RepeatEnd::Answered, 1},
        {"a byte without meaning", {{1, true, {0x07}}}, false, TimeBaseReply::Unknown, RepeatEnd::Answered, 1},
        {"4 bytes, then 1", {{4}}, false, TimeBaseReply::Accepted, RepeatEnd::Answered, 2},
        {"three failures in a row", {fails, fails, fails}, false, TimeBaseReply::NoValidAnswer,
         RepeatEnd::FailuresInRow, 3},
        {"a timeout uses up the time", {{-ETIMEDOUT}}, false, TimeBaseReply::NoValidAnswer, RepeatEnd::TimeLimit, 1},
        {"gone", {}, true, TimeBaseReply::NoValidAnswer, RepeatEnd::Disconnected, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SessionOnBus bus;
        bus.OpenIt();
        bus.analyzer.ScriptReplies(REQ_SET_TIMEBASE, row.replies);
        if (row.unplug)
            bus.analyzer.UnplugAt(0);
        const TimeBaseResult result = bus.session.SetTimeBase(TimeBase{2, 75});
        EXPECT_EQ(result.reply, row.reply);
        EXPECT_EQ(result.repeat.end, row.end);
        EXPECT_EQ(result.repeat.attempts, row.attempts);
        // Every attempt is exactly one request on the wire, so the attempt count can be checked
        // against what the analyzer saw.
        EXPECT_EQ(bus.analyzer.Requests().size(), static_cast<std::size_t>(row.attempts));
        for (const WireRequest& r : bus.analyzer.Requests())
            EXPECT_EQ(r.wValue, 0x024B);
    }

    SessionOnBus bus;
    bus.OpenIt();
    // A memory test of 5 ms ends within the session's time limit; one that never ends is cut off
    // by it.
    bus.analyzer.SetMemtestDurationMicros(5000);
    EXPECT_TRUE(bus.session.Memtest().finished);
    bus.analyzer.SetMemtestNeverFinishes(true);
    const MemtestResult never = bus.session.Memtest();
    EXPECT_FALSE(never.finished);
    EXPECT_EQ(never.repeat.end, RepeatEnd::TimeLimit);
}

struct ReadBackCase {
    const char* name;
    // chunk is the index of the chunk, counted from 0, that gets this error instead of its data.
    std::vector<std::pair<int, int>> chunkErrors;  // chunk, negative errno
    std::optional<int> unplugAtChunk;
    std::optional<int> stopBeforeChunk;
    ReadBackEnd end;
    int asked;
    bool readDone;
    std::int64_t maxMicros;
};

TEST(AnalyzerSession, ReadBackEnds)
{
    // TIMEOUT is the time one timed-out transfer costs in microseconds, and ONE is what any other
    // transfer costs on the in-process bus; maxMicros in the cases below is built from them.
    constexpr std::int64_t TIMEOUT = USB_TIMEOUT_MS * 1000LL;
    constexpr std::int64_t ONE = InProcessUsb::TRANSFER_MICROS;
    // Worked timings: "whole" is 164 chunks plus the done request, 165 x ONE. In "timeouts apart"
    // the stall on chunk 9 breaks the run, so three timeouts cost 3 x TIMEOUT and the other 161
    // chunks plus done cost 162 x ONE. "three timeouts in a row" gives up after chunks 0 to 9, 10
    // asked, with no done request.
    const ReadBackCase cases[] = {
        {"whole", {}, {}, {}, ReadBackEnd::Complete, 164, true, 165 * ONE},
        {"two timeouts in a row", {{7, -ETIMEDOUT}, {8, -ETIMEDOUT}}, {}, {}, ReadBackEnd::Complete, 164, true,
         2 * TIMEOUT + 163 * ONE},
        {"timeouts apart", {{7, -ETIMEDOUT}, {8, -ETIMEDOUT}, {9, -EPIPE}, {10, -ETIMEDOUT}}, {}, {},
         ReadBackEnd::Complete, 164, true, 3 * TIMEOUT + 162 * ONE},
        // An analyzer that stays on the bus but stops answering holds the caller 3 x 5 s, not 165 x 5 s.
        {"three timeouts in a row", {{7, -ETIMEDOUT}, {8, -ETIMEDOUT}, {9, -ETIMEDOUT}}, {}, {},
         ReadBackEnd::TimedOut, 10, false, 3 * TIMEOUT + 7 * ONE},
        {"gone at chunk 20", {}, 20, {}, ReadBackEnd::Disconnected, 21, false, 21 * ONE},
        {"stopped before chunk 50", {}, {}, 50, ReadBackEnd::Stopped, 50, true, 51 * ONE},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOnBus bus;
        bus.OpenIt();
        for (const auto& [chunk, error] : c.chunkErrors)
            bus.analyzer.InjectReply(static_cast<std::size_t>(chunk), InjectedReply{error, false});
        if (c.unplugAtChunk)
            bus.analyzer.UnplugAt(static_cast<std::size_t>(*c.unplugAtChunk));
        SampleArray samples{};
        std::vector<int> progress;
        ReadBackHooks hooks;
        hooks.beforeChunk = [&](int bytes) { progress.push_back(bytes); };
        // Stop is requested once stopBeforeChunk chunks have been announced, so "stopped before
        // chunk 50" asks chunks 0 to 49 and still sends the done request.
        hooks.stopRequested = [&] { return c.stopBeforeChunk && static_cast<int>(progress.size()) == *c.stopBeforeChunk; };
        const std::int64_t start = bus.clock.NowMicros();

        const ReadBackResult result = bus.session.ReadBack(samples.data(), hooks);

        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.chunksAsked, c.asked);
        EXPECT_EQ(progress.size(), static_cast<std::size_t>(c.asked));
        EXPECT_EQ(result.readDone.has_value(), c.readDone);
        // Each chunk asked is one request, plus one more for the done request when it was sent.
        EXPECT_EQ(bus.analyzer.Requests().size(), static_cast<std::size_t>(c.asked + (c.readDone ? 1 : 0)));
        EXPECT_LE(bus.clock.NowMicros() - start, c.maxMicros);
        // Every chunk that did not arrive whole is listed once, those not asked for too.
        std::vector<ChunkFailure> expected;
        for (const auto& [chunk, error] : c.chunkErrors)
            expected.push_back({chunk, 0, READ_CHUNK_SIZE, error});
        if (c.unplugAtChunk)
            expected.push_back({*c.unplugAtChunk, 0, READ_CHUNK_SIZE, -ENODEV});
        // Chunks never asked for are also listed, with error 0; the last chunk is 168 bytes
        // because 163 x 200 + 168 = 32768.
        for (int k = c.asked; k < READ_CHUNK_COUNT; ++k)
            expected.push_back({k, 0, k < READ_CHUNK_COUNT - 1 ? READ_CHUNK_SIZE : 168, 0});
        EXPECT_EQ(result.failedChunks, expected);
        // Only an analyzer gone from the bus closes the session; timeouts and a stop leave it
        // open.
        EXPECT_EQ(bus.session.IsOpen(), c.end != ReadBackEnd::Disconnected);
    }
}

// The window: an analyzer that left the bus is closed, "连接" is offered again, and pressing it
// after the plug is back works without a restart.
TEST(AnalyzerSession, WindowReconnectsAfterAnUnplug)
{
    TestRig rig;
    ASSERT_TRUE(rig.Connect());
    EXPECT_FALSE(rig.window.connectEnabled);
    // Unplugged at the next request, so the status query below is the first transfer to find it
    // gone.
    rig.analyzer.UnplugAt(rig.analyzer.RequestCount());
    rig.logic.capture.ReportStatus();
    EXPECT_EQ(rig.window.log, std::vector<std::string>{"分析仪已断开：重新接上后按“连接”即可继续"});
    // The status query that met the unplug still shows its usual busy message besides the log
    // line.
    EXPECT_EQ(rig.window.messages, (std::vector<RecordingWindow::Message>{{"采样忙，请稍后重试", "错误"}}));
    EXPECT_TRUE(rig.window.connectEnabled);
    EXPECT_EQ(rig.logic.device.Session().Handle(), nullptr);
    EXPECT_EQ(rig.usb.Calls().back(), "usb_close");
    EXPECT_FALSE(rig.usb.Claimed(rig.analyzerDevice));

    rig.analyzer.PlugBackIn();
    // Cleared so the count below holds only the status request that follows the reconnect:
    // connecting itself sends nothing.
    rig.analyzer.ClearRequests();
    ASSERT_TRUE(rig.Connect());
    rig.logic.capture.ReportStatus();
    EXPECT_EQ(rig.window.log.back(), "状态：空闲状态");
    EXPECT_EQ(rig.analyzer.Requests().size(), 1u);
}

// Two windows on one analyzer: the second is refused, says why, and sends nothing.
TEST(AnalyzerSession, SecondWindowIsRefused)
{
    TestRig first;
    ASSERT_TRUE(first.Connect());
    RecordingWindow window;
    // The second window shares the first one's bus and clock, so it sees the analyzer the first
    // one has claimed.
    FormLogic second{window, first.usb, first.clock};
    second.device.Connect();
    EXPECT_EQ(window.messages, (std::vector<RecordingWindow::Message>{{"硬件未连接", "错误"}}));
    EXPECT_EQ(window.log, std::vector<std::string>{"分析仪正被另一个程序使用：请先关闭那个程序，再按“连接”"});
    EXPECT_TRUE(window.connectEnabled);
    // Neither starting nor a status query on the refused window may reach the analyzer the first
    // window holds.
    second.capture.Start();
    second.capture.ReportStatus();
    EXPECT_TRUE(first.analyzer.Requests().empty());

    // Once the first window closes, the same second window connects, and its connect button turns
    // off.
    first.logic.device.Close();
    second.device.Connect();
    EXPECT_FALSE(window.connectEnabled);
}

}  // namespace

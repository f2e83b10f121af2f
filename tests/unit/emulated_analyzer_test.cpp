// The firmware model the other tests rely on: its states over time, its replies,
// the capture memory it serves and the faults it can be told to make.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Commands.h"
#include "EmulatedAnalyzer.h"
#include "GlitchFilter.h"

namespace {

// One control transfer as the test sees it: the return value and the whole wLength buffer, so any
// byte the analyzer did not write still shows as 0xEE.
struct Reply {
    int result = 0;
    std::vector<std::uint8_t> bytes;  // the buffer after the transfer (wLength bytes, 0xEE where untouched)
};

// One analyzer on a manual clock. No time passes between requests unless a test advances the
// clock, so a state change shows up at exactly the microsecond the test moves to.
class EmulatedAnalyzerTest : public ::testing::Test {
protected:
    ManualClock clock;
    EmulatedAnalyzer analyzer{clock};

    // Fills wLength bytes with 0xEE, then calls HandleControl with wIndex 0. The default type 0xC0
    // is a vendor IN request to the device. Returns the result together with the buffer.
    Reply Send(std::uint8_t request, std::uint16_t wValue, std::uint16_t wLength, std::uint8_t type = 0xC0)
    {
        Reply r;
        r.bytes.assign(wLength, 0xEE);
        r.result = analyzer.HandleControl(type, request, wValue, 0, r.bytes.data(), wLength);
        return r;
    }
    // Byte 0 of the status reply is the state; 8 bytes are asked for although the reply is 5.
    std::uint8_t Status() { return Send(REQ_STATUS, 0, 8).bytes[0]; }
    // A full read-back as the host does it: 163 chunks of 200 bytes, one of 168, then done.
    SampleArray ReadBack()
    {
        SampleArray out{};
        for (int offset = 0; offset < SAMPLE_COUNT; offset += READ_CHUNK_SIZE) {
            // The last chunk is cut to what remains: offset 32600 gives n = 32768 − 32600 = 168.
            const int n = std::min(READ_CHUNK_SIZE, SAMPLE_COUNT - offset);
            // Each chunk is written straight into out at its offset, so the array fills in read
            // order. wValue is 0 because the analyzer does not use the counter.
            analyzer.HandleControl(0xC0, REQ_READ_CHUNK, 0, 0, out.data() + offset, static_cast<std::uint16_t>(n));
        }
        // READ_DONE ends the read-back and rewinds the read pointer, so the next ReadBack starts
        // at address 0.
        Send(REQ_READ_DONE, 0, 1);
        return out;
    }
};

// With a 50 000 µs trigger delay, sampling starts at 50 000 and lasts 21 845.33 µs. The last
// microsecond still sampling is 71 845, and at 71 846 the analyzer is idle. Reading a chunk then
// switches to returning data until READ_DONE.
TEST_F(EmulatedAnalyzerTest, CaptureRunsThroughArmedSamplingIdleOnTheClock)
{
    // Default time base: count 3, code 1 -> 4/6 µs per sample, 32768 samples in 21845.33 µs.
    analyzer.SetTriggerDelayMicros(50'000);
    EXPECT_EQ(Status(), STATE_IDLE);
    // START answers with the full 4 bytes asked for.
    ASSERT_EQ(Send(REQ_START, 0, 4).result, 4);

    struct Row { std::int64_t at; std::uint8_t state; const char* what; };
    const Row rows[] = {
        {0, STATE_ARMED, "just started"},
        {49'999, STATE_ARMED, "1 µs before the trigger"},
        {50'000, STATE_SAMPLING, "at the trigger"},
        {71'845, STATE_SAMPLING, "last sample period"},
        {71'846, STATE_IDLE, "32768 periods after the trigger"},
        {500'000, STATE_IDLE, "long after"},
    };
    std::int64_t now = 0;
    for (const Row& row : rows) {
        // The clock advances by the difference to the row's time, so the rows must stay in
        // ascending order.
        clock.Advance(row.at - now);
        now = row.at;
        EXPECT_EQ(Status(), row.state) << row.what;
    }

    // Any chunk read switches the state to returning data, whatever wValue carries, and it stays
    // there until READ_DONE.
    Send(REQ_READ_CHUNK, 1, 200);
    EXPECT_EQ(Status(), STATE_RETURNING_DATA);
    Send(REQ_READ_CHUNK, 2, 200);
    EXPECT_EQ(Status(), STATE_RETURNING_DATA);
    Send(REQ_READ_DONE, 2, 1);
    EXPECT_EQ(Status(), STATE_IDLE);
}

// SET_TIMEBASE 0x0207 stores code 2 and count 7. These come back as status bytes 1 and 2 after the
// state, followed by the firmware version and a zero. Bytes past the five-byte reply stay 0xEE,
// and asking for 3 returns 3.
TEST_F(EmulatedAnalyzerTest, StatusReplyIsFiveBytesCutToWLength)
{
    Send(REQ_SET_TIMEBASE, 0x0207, 4);
    const Reply full = Send(REQ_STATUS, 0, 8);
    EXPECT_EQ(full.result, 5);
    EXPECT_EQ(full.bytes, (std::vector<std::uint8_t>{STATE_IDLE, 2, 7, EmulatedAnalyzer::FIRMWARE_VERSION, 0, 0xEE, 0xEE, 0xEE}));
    const Reply cut = Send(REQ_STATUS, 0, 3);
    EXPECT_EQ(cut.result, 3);
}

// The high byte of wValue is the prescaler code and the low byte is the timer count. The period is
// (count + 1) × divider / 6 µs, with dividers 1, 8, 64 and 1024 for codes 1, 2, 4 and 7. For
// example, 0x04BB gives (0xBB + 1) × 64 / 6 µs. Codes 0 and above 7 are answered with 0xFF and
// keep the earlier code and count.
TEST_F(EmulatedAnalyzerTest, TimeBaseAcceptsCodesOneToSeven)
{
    struct Row { std::uint16_t wValue; std::uint8_t reply; std::uint8_t code, count; double periodUs; };
    const Row rows[] = {
        {0x0103, 0x00, 1, 3, 4.0 / 6},       // 0.66 µs
        {0x0100, 0x00, 1, 0, 1.0 / 6},       // 6.25 MHz
        {0x021F, 0x00, 2, 31, 32 * 8.0 / 6},
        {0x07FF, 0x00, 7, 255, 256 * 1024.0 / 6},
        {0x0005, 0xFF, 7, 255, 256 * 1024.0 / 6},  // code 0: refused, the last setting stays
        {0x0805, 0xFF, 7, 255, 256 * 1024.0 / 6},
        {0xFF05, 0xFF, 7, 255, 256 * 1024.0 / 6},
        {0x04BB, 0x00, 4, 0xBB, 0xBC * 64.0 / 6},
    };
    for (const Row& row : rows) {
        const Reply r = Send(REQ_SET_TIMEBASE, row.wValue, 4);
        SCOPED_TRACE(testing::Message() << "wValue 0x" << std::hex << row.wValue);
        // The reply is one byte, 0x00 for accepted and 0xFF for refused, and byte 1 is left
        // untouched.
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.bytes[0], row.reply);
        EXPECT_EQ(r.bytes[1], 0xEE);
        EXPECT_EQ(analyzer.PrescalerCode(), row.code);
        EXPECT_EQ(analyzer.TimerCount(), row.count);
        EXPECT_DOUBLE_EQ(analyzer.SamplePeriodUs(), row.periodUs);
    }
}

// The memory test runs for 300 000 µs from the request that starts it, and requests before then
// return 0 bytes. The first request after it returns the single byte 0x00 and clears the running
// flag. An analyzer told never to finish keeps answering 0 however far the clock runs.
TEST_F(EmulatedAnalyzerTest, MemoryTestAnswersOneByteOnlyWhenFinished)
{
    EXPECT_EQ(Send(REQ_MEMTEST, 0, 8).result, 0);  // starts the test
    clock.Advance(299'999);
    EXPECT_EQ(Send(REQ_MEMTEST, 0, 8).result, 0);
    clock.Advance(1);
    const Reply done = Send(REQ_MEMTEST, 0, 8);
    EXPECT_EQ(done.result, 1);
    EXPECT_EQ(done.bytes[0], 0x00);
    EXPECT_FALSE(analyzer.MemtestRunning());
    // The next request starts a new test.
    EXPECT_EQ(Send(REQ_MEMTEST, 0, 8).result, 0);
    EXPECT_TRUE(analyzer.MemtestRunning());

    EmulatedAnalyzer stuck{clock};
    stuck.SetMemtestNeverFinishes(true);
    std::uint8_t buf[8];
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stuck.HandleControl(0xC0, REQ_MEMTEST, 0, 0, buf, 8), 0);
        clock.Advance(1'000'000);
    }
}

TEST_F(EmulatedAnalyzerTest, ChunksAreServedInOrderAndReadDoneRewinds)
{
    SampleArray pattern{};
    // Each byte depends on its index and on its 256-byte block, so a chunk read from a wrong
    // offset would not match.
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        pattern[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    analyzer.SetMemory(pattern);

    // The firmware ignores the counter in wValue: only the order of the requests counts.
    const Reply first = Send(REQ_READ_CHUNK, 0x0042, 200);
    const Reply second = Send(REQ_READ_CHUNK, 0x0042, 100);
    EXPECT_EQ(first.result, 200);
    EXPECT_EQ(second.result, 100);
    EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(), pattern.begin()));
    EXPECT_TRUE(std::equal(second.bytes.begin(), second.bytes.end(), pattern.begin() + 200));
    // The pointer advanced by the bytes served: 200 + 100.
    EXPECT_EQ(analyzer.ReadPointer(), 300u);

    Send(REQ_READ_DONE, 0, 1);
    EXPECT_EQ(analyzer.ReadPointer(), 0u);
    EXPECT_EQ(ReadBack(), pattern);

    // Without READ_DONE the pointer runs on, and its address wraps round the end of memory.
    for (int k = 0; k < 163; ++k)
        Send(REQ_READ_CHUNK, 0, 200);
    // ReadBack ends with READ_DONE, so the pointer starts at 0. The 163 chunks move it to 32600,
    // so this chunk takes the last 168 bytes of memory and then 32 from the start, leaving the
    // pointer at 32.
    const Reply across = Send(REQ_READ_CHUNK, 0, 200);
    EXPECT_TRUE(std::equal(across.bytes.begin(), across.bytes.begin() + 168, pattern.begin() + 32600));
    EXPECT_TRUE(std::equal(across.bytes.begin() + 168, across.bytes.end(), pattern.begin()));
    EXPECT_EQ(analyzer.ReadPointer(), 32u);
}

// Memory reads all zero before any capture. After that capture finishes, well within the extra 20
// 000 µs, the read-back equals Signals(1, 3), the signals for the default time base.
TEST_F(EmulatedAnalyzerTest, MemoryIsZeroUntilACaptureFillsItAsItSamples)
{
    EXPECT_EQ(ReadBack(), SampleArray{});

    analyzer.SetTriggerDelayMicros(1000);
    Send(REQ_START, 0, 4);
    const SampleArray expected = EmulatedAnalyzer::Signals(1, 3);
    // Half-way through: the first samples are in memory, the rest still holds the old content.
    clock.Advance(1000 + 10'000);
    EXPECT_EQ(analyzer.State(), STATE_SAMPLING);
    const SampleArray& mid = analyzer.Memory();
    // 10 000 µs of sampling at 4/6 µs per sample gives 15 000 periods, plus the sample taken at
    // the trigger instant: 15 001.
    const std::size_t taken = 10'000 * 6 / 4 + 1;
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + taken, mid.begin()));
    EXPECT_TRUE(std::all_of(mid.begin() + taken, mid.end(), [](std::uint8_t b) { return b == 0; }));

    clock.Advance(20'000);
    EXPECT_EQ(analyzer.State(), STATE_IDLE);
    EXPECT_EQ(ReadBack(), expected);
}

// A chunk read during sampling switches to returning data. After READ_DONE the capture does not
// resume: a second later memory holds only the 1000 × 6 / 4 + 1 = 1501 samples taken by then, with
// zero after them.
TEST_F(EmulatedAnalyzerTest, ReadingDuringACaptureStopsIt)
{
    Send(REQ_START, 0, 4);
    clock.Advance(EmulatedAnalyzer::DEFAULT_TRIGGER_DELAY_MICROS + 1000);
    Send(REQ_READ_CHUNK, 0, 200);
    EXPECT_EQ(analyzer.State(), STATE_RETURNING_DATA);
    Send(REQ_READ_DONE, 0, 1);
    clock.Advance(1'000'000);
    EXPECT_EQ(analyzer.State(), STATE_IDLE);
    const SampleArray expected = EmulatedAnalyzer::Signals(1, 3);
    const std::size_t taken = 1000 * 6 / 4 + 1;
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + taken, analyzer.Memory().begin()));
    EXPECT_EQ(analyzer.Memory()[taken], 0);
}

// A bmRequestType other than 0xC0, or a code outside the command set, is stalled with -EPIPE and
// leaves the buffer untouched. Refused requests are still recorded with their type and result.
TEST_F(EmulatedAnalyzerTest, OnlyVendorInRequestsOfTheCommandSetAreServed)
{
    struct Row { std::uint8_t type, request; const char* what; };
    const Row rows[] = {
        {0x40, REQ_STATUS, "vendor OUT"},
        {0x80, 6, "standard GET_DESCRIPTOR"},
        {0xC1, REQ_STATUS, "vendor IN to an interface"},
        {0xC0, 2, "unknown code 2"},
        {0xC0, 0, "unknown code 0"},
        {0xC0, 99, "unknown code 99"},
    };
    for (const Row& row : rows) {
        const Reply r = Send(row.request, 0, 8, row.type);
        EXPECT_EQ(r.result, -EPIPE) << row.what;
        EXPECT_EQ(r.bytes, std::vector<std::uint8_t>(8, 0xEE)) << row.what;
    }
    ASSERT_EQ(analyzer.Requests().size(), std::size(rows));
    EXPECT_EQ(analyzer.Requests()[0].bmRequestType, 0x40);
    EXPECT_EQ(analyzer.Requests()[0].result, -EPIPE);
}

// A null buffer with wLength 0 returns 0. ClearRequests empties the list but RequestCount keeps
// counting, so replies injected by count still land on the intended request.
TEST_F(EmulatedAnalyzerTest, EveryRequestIsRecordedWithItsResult)
{
    analyzer.HandleControl(0xC0, REQ_SET_TIMEBASE, 0x0103, 0x1234, nullptr, 0);
    std::uint8_t buf[8];
    analyzer.HandleControl(0xC0, REQ_SET_TIMEBASE, 0x0103, 0x1234, buf, 4);
    ASSERT_EQ(analyzer.Requests().size(), 2u);
    const WireRequest& r = analyzer.Requests()[1];
    EXPECT_EQ(r.bmRequestType, 0xC0);
    EXPECT_EQ(r.bRequest, REQ_SET_TIMEBASE);
    EXPECT_EQ(r.wValue, 0x0103);
    EXPECT_EQ(r.wIndex, 0x1234);
    EXPECT_EQ(r.wLength, 4);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(analyzer.Requests()[0].result, 0);  // wLength 0: nothing fits
    analyzer.ClearRequests();
    EXPECT_TRUE(analyzer.Requests().empty());
    EXPECT_EQ(analyzer.RequestCount(), 2u);
}

// InjectReply(n, …) replaces the answer to request number n counted from the first. A negative
// result leaves the buffer untouched. A byte count copies that many real bytes, or none when the
// flag is false. The given bytes replace the reply. The analyzer still carries out each request.
TEST_F(EmulatedAnalyzerTest, InjectedRepliesReplaceTheAnswerButTheFirmwareStillActs)
{
    SampleArray pattern{};
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        pattern[i] = static_cast<std::uint8_t>(i);
    analyzer.SetMemory(pattern);

    analyzer.InjectReply(0, {-ETIMEDOUT});
    analyzer.InjectReply(1, {50});
    analyzer.InjectReply(2, {200, false});
    analyzer.InjectReply(4, {1, true, {0x7F}});

    const Reply lost = Send(REQ_READ_CHUNK, 0, 200);
    EXPECT_EQ(lost.result, -ETIMEDOUT);
    EXPECT_EQ(lost.bytes, std::vector<std::uint8_t>(200, 0xEE));
    const Reply cut = Send(REQ_READ_CHUNK, 0, 200);  // the pointer moved on past the lost chunk
    EXPECT_EQ(cut.result, 50);
    EXPECT_EQ(cut.bytes[0], pattern[200]);
    EXPECT_EQ(cut.bytes[49], pattern[249]);
    EXPECT_EQ(cut.bytes[50], 0xEE);
    const Reply empty = Send(REQ_READ_CHUNK, 0, 200);
    EXPECT_EQ(empty.result, 200);
    EXPECT_EQ(empty.bytes, std::vector<std::uint8_t>(200, 0xEE));
    // Even the cut and the untouched replies moved the pointer a full 200 bytes, so the fourth
    // chunk starts at 600.
    EXPECT_EQ(Send(REQ_READ_CHUNK, 0, 200).bytes[0], pattern[600]);
    const Reply odd = Send(REQ_SET_TIMEBASE, 0x0205, 4);
    EXPECT_EQ(odd.result, 1);
    EXPECT_EQ(odd.bytes[0], 0x7F);
    EXPECT_EQ(analyzer.PrescalerCode(), 2);  // processed all the same

    const std::vector<int> recorded = {analyzer.Requests()[0].result, analyzer.Requests()[1].result,
                                       analyzer.Requests()[2].result};
    EXPECT_EQ(recorded, (std::vector<int>{-ETIMEDOUT, 50, 200}));
}

// The scripted results answer the next SET_TIMEBASE requests in order. Once they run out, the real
// answer of 1 returns.
TEST_F(EmulatedAnalyzerTest, ScriptedCountsAnswerTheNextRequestsOfOneCode)
{
    analyzer.ScriptReplyCounts(REQ_SET_TIMEBASE, {4, -EPIPE, 1});
    Send(REQ_STATUS, 0, 8);  // other codes are not affected
    std::vector<int> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(Send(REQ_SET_TIMEBASE, 0x0103, 4).result);
    EXPECT_EQ(results, (std::vector<int>{4, -EPIPE, 1, 1}));
    // The status request keeps its real five-byte result, so the script did not touch it.
    EXPECT_EQ(analyzer.Requests()[0].result, 5);
}

// From request index 1 on, each request fails with -ENODEV, leaves the buffer untouched and
// changes nothing. Code 2, set by request 0, therefore stays, and START never leaves idle.
TEST_F(EmulatedAnalyzerTest, UnpluggedAnalyzerFailsEverythingAndDoesNothing)
{
    analyzer.UnplugAt(1);
    EXPECT_EQ(Send(REQ_SET_TIMEBASE, 0x0210, 4).result, 1);
    const Reply start = Send(REQ_START, 0, 4);
    EXPECT_EQ(start.result, -ENODEV);
    EXPECT_EQ(start.bytes, std::vector<std::uint8_t>(4, 0xEE));
    EXPECT_EQ(Send(REQ_SET_TIMEBASE, 0x0305, 4).result, -ENODEV);
    EXPECT_EQ(analyzer.PrescalerCode(), 2);
    EXPECT_EQ(analyzer.State(), STATE_IDLE);
    EXPECT_EQ(analyzer.Requests().back().result, -ENODEV);
}

// The signals are checked the way an operator would read them off the screen.
TEST(EmulatedAnalyzerSignals, ChannelsCarryTheirSignals)
{
    // 6 MHz base, one sample every 1/6 µs.
    const SampleArray s = EmulatedAnalyzer::Signals(1, 0);
    // bit reads channel b of sample i; edges counts the level changes on one channel over the
    // whole capture.
    auto bit = [&](int i, int b) { return (s[i] >> b) & 1; };
    auto edges = [&](int b) {
        int n = 0;
        for (int i = 1; i < SAMPLE_COUNT; ++i)
            n += bit(i, b) != bit(i - 1, b);
        return n;
    };
    // 32768 samples = 5461.33 µs: 100 kHz -> 1092 edges, 10 kHz -> 109, the 5 kHz counter's lowest bit -> 27.
    EXPECT_NEAR(edges(0), 1092, 2);
    EXPECT_NEAR(edges(1), 109, 1);
    EXPECT_NEAR(edges(4), 27, 1);

    // D3 decodes as 8N1 at 115200 baud: 52.08 samples per bit, sampled mid-bit.
    std::string text;
    // The loop stops ten bit times of 52 samples before the end, so a whole frame fits inside the
    // array.
    for (int i = 1; i + 52 * 10 < SAMPLE_COUNT;) {
        // A falling edge on bit 2 is taken as a start bit. Data bits are read at 1.5 to 8.5 bit
        // times after it, least significant first, so bit 0 is read at i + 78.
        if (bit(i - 1, 2) == 1 && bit(i, 2) == 0) {
            const double bitSamples = 6e6 / 115200;
            int ch = 0;
            for (int k = 0; k < 8; ++k)
                ch |= bit(i + static_cast<int>(bitSamples * (1.5 + k)), 2) << k;
            EXPECT_EQ(bit(i + static_cast<int>(bitSamples * 9.5), 2), 1) << "stop bit at " << i;
            text += static_cast<char>(ch);
            // Skip the whole frame (start bit, eight data bits and stop bit) before looking for
            // the next start bit.
            i += static_cast<int>(bitSamples * 10);
        } else {
            ++i;
        }
    }
    EXPECT_EQ(text.substr(0, 22), "Tavrel logic analyzer ");
}

// A glitch is a sample that differs from both neighbours while the two neighbours are equal. It
// may differ only in bit 7. For each time base there must be at least minGlitches of them and at
// most 32768 / 1000 + 1 = 33. RemoveOneSampleGlitches must leave none.
TEST(EmulatedAnalyzerSignals, GlitchesAreSingleSamplesThatTheFilterRemoves)
{
    struct Row { std::uint8_t code, count; int minGlitches; };
    const Row rows[] = {{1, 0, 30}, {1, 3, 30}, {1, 11, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "code " << int(row.code) << " count " << int(row.count));
        SampleArray s = EmulatedAnalyzer::Signals(row.code, row.count);
        int glitches = 0;
        for (int i = 1; i + 1 < SAMPLE_COUNT; ++i)
            if (s[i] != s[i - 1] && s[i - 1] == s[i + 1]) {
                ++glitches;
                EXPECT_EQ(s[i] ^ s[i - 1], 0x80) << "sample " << i;
            }
        EXPECT_GE(glitches, row.minGlitches);
        EXPECT_LE(glitches, SAMPLE_COUNT / 1000 + 1);
        RemoveOneSampleGlitches(s);
        for (int i = 1; i + 1 < SAMPLE_COUNT; ++i)
            ASSERT_FALSE(s[i] != s[i - 1] && s[i - 1] == s[i + 1]) << "sample " << i;
    }
}

TEST(EmulatedAnalyzerSignals, PwmDutySweeps)
{
    // 6.67 µs per sample (count 39): 150 samples per PWM period, 218 periods in the capture.
    const SampleArray s = EmulatedAnalyzer::Signals(1, 39);
    std::vector<int> highs;
    // 32768 samples hold 218 whole periods; the bound p + 1 < 218 reads periods 0 to 216, each
    // fully inside the capture.
    for (int p = 0; p + 1 < SAMPLE_COUNT / 150; ++p) {
        int h = 0;
        for (int i = p * 150; i < (p + 1) * 150; ++i)
            h += (s[i] >> 3) & 1;
        highs.push_back(h);
    }
    struct Row { int period; int high; };
    // Bit 3 is high for 8 of 150 samples in period 0, and the count rises to 143 by period 50 and
    // falls back to 8 by period 100.
    const Row rows[] = {{0, 8}, {25, 75}, {50, 143}, {75, 75}, {100, 8}};  // 5 %, 50 %, 95 %, 50 %, 5 %
    for (const Row& row : rows)
        EXPECT_EQ(highs[row.period], row.high) << "PWM period " << row.period;
}

}  // namespace

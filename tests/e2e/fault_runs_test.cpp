// Runs in which the analyzer misbehaves or is missing, through the real window and libusb.
// Each scenario runs under tavrel-emulator with the options named at it.
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include "EmulatedAnalyzer.h"
#include "e2e/E2eSupport.h"

namespace {
const std::string NOT_CONNECTED = "错误|硬件未连接";

std::string IncompleteLine(int failed)
{
    return "回传数据不完整：164 个数据块中有 " + std::to_string(failed) +
           " 个读取失败或数据不足，这些位置保留了原有数据";
}
}  // namespace

using FaultRuns = E2eTest;

// --unplug-at 248: the analyzer is pulled out at chunk index 79 of the second read-back.
// Requests 0-166 are the first capture (time base, start, 164 chunks, done), 167-168 the
// second one's time base and start, so chunk k of the second read-back is request 169 + k.
TEST_F(FaultRuns, UnplugInTheMiddleOfAReadBack)
{
    constexpr int UNPLUG_CHUNK = 79;
    constexpr std::size_t SECOND_READ_BACK_FIRST_REQUEST = 169;
    const SampleArray first = EmulatedAnalyzer::Signals(1, 3);   // 0.66 us
    const SampleArray second = EmulatedAnalyzer::Signals(1, 6);  // 1 us
    const int kept = UNPLUG_CHUNK * READ_CHUNK_SIZE;
    ASSERT_FALSE(SameSamples(first, second, kept));  // else "kept" proves nothing

    Click(Controls(form).Button2);
    ASSERT_FALSE(Controls(form).Button2->isEnabled());

    // A complete capture at 0.66 us: its samples are the "earlier content".
    Click(Controls(form).Button4);
    Click(Controls(form).Button1);
    QTest::qWait(300);  // trigger after 50 ms, 32768 samples in 22 ms
    Click(Controls(form).Button3);
    ASSERT_TRUE(SameSamples(Samples(), first));
    EXPECT_TRUE(SameLines(wire.TakeNew(), Concat({{Wire(REQ_SET_TIMEBASE, 0x0103, 0, 4, 1), Wire(REQ_START, 0, 0, 4, 4)},
                                                  ReadBackOnWire()})));

    // A second capture at 1 us, read back while the analyzer goes away.
    Type("1");
    Click(Controls(form).Button4);
    Click(Controls(form).Button1);
    QTest::qWait(300);  // 50 ms and 38 ms
    EXPECT_TRUE(SameLines(wire.TakeNew(), {Wire(REQ_SET_TIMEBASE, 0x0106, 0, 4, 1), Wire(REQ_START, 0, 0, 4, 4)}));
    ASSERT_EQ(wire.Taken(), SECOND_READ_BACK_FIRST_REQUEST) << "--unplug-at would not fall on chunk " << UNPLUG_CHUNK;
    EXPECT_TRUE(SameLines(TakeBoxes(), {"OK|OK", "OK|OK"}));

    std::vector<int> positions;
    QObject::connect(Controls(form).ProgressBar1, &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    Click(Controls(form).Button3);

    // The chunk that found the analyzer gone is the last request: nothing more is sent, not even
    // REQ_READ_DONE, and the bar jumps to the end.
    Lines asked = ReadBackOnWire(UNPLUG_CHUNK);
    asked.resize(UNPLUG_CHUNK + 1);
    EXPECT_TRUE(SameLines(wire.TakeNew(), asked));
    std::vector<int> expectedPositions = ReadBackProgress(true);
    expectedPositions.resize(UNPLUG_CHUNK + 2);
    expectedPositions.push_back(SAMPLE_COUNT);
    EXPECT_EQ(positions, expectedPositions);
    EXPECT_EQ(Controls(form).ProgressBar1->value(), SAMPLE_COUNT);
    EXPECT_TRUE(SameLines(RunLog(), {"设置参数：3 1", "设置参数：6 1", IncompleteLine(CHUNKS - UNPLUG_CHUNK),
                                     "分析仪已断开：重新接上后按“连接”即可继续"}));
    EXPECT_TRUE(SameSamples(Samples(), second, 0, kept));
    EXPECT_TRUE(SameSamples(Samples(), first, kept, SAMPLE_COUNT));
    EXPECT_TRUE(TakeBoxes().empty());

    // The analyzer was closed and "连接" is offered again; the status report sends nothing.
    EXPECT_TRUE(Controls(form).Button2->isEnabled());
    Click(Controls(form).Button6);
    EXPECT_TRUE(SameLines(TakeBoxes(), {"错误|采样忙，请稍后重试"}));
    EXPECT_EQ(RunLog().size(), 4u);
    EXPECT_TRUE(SameLines(wire.TakeNew(), {}));
}

// --memtest-ms 50: the analyzer answers 0 bytes while the test runs, then 1 byte.
TEST_F(FaultRuns, MemtestFinishes)
{
    Click(Controls(form).Button2);
    Click(Controls(form).Button8);
    EXPECT_TRUE(SameLines(TakeBoxes(), {"OK|MEMTEST FINISHED"}));
    const Lines requests = wire.TakeNew();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_TRUE(SameLines(requests, Concat({Repeat(Wire(REQ_MEMTEST, 0, 0, 8, 0), requests.size() - 1),
                                            {Wire(REQ_MEMTEST, 0, 0, 8, 1)}})));
    EXPECT_TRUE(RunLog().empty());
}

// --memtest-never: the polling gives up after its 10 s and says so.
TEST_F(FaultRuns, MemtestNeverFinishes)
{
    Click(Controls(form).Button2);
    QElapsedTimer elapsed;
    elapsed.start();
    Click(Controls(form).Button8);
    const qint64 ms = elapsed.elapsed();
    EXPECT_TRUE(SameLines(TakeBoxes(), {"错误|存储器测试未完成：分析仪在规定时间内未报告结果"}));
    EXPECT_GE(ms, 10'000) << "gave up before its bound";
    const Lines requests = wire.TakeNew();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_TRUE(SameLines(requests, Repeat(Wire(REQ_MEMTEST, 0, 0, 8, 0), requests.size())));
    EXPECT_TRUE(RunLog().empty());
}

// --no-analyzer: the bus holds only another product of the same vendor (03eb:2104).
TEST_F(FaultRuns, NoAnalyzerOnTheBus)
{
    const struct {
        const char* name;
        QPushButton* button;
        Lines boxes;
        Lines newLogLines;
    } rows[] = {
        {"连接", Controls(form).Button2, {NOT_CONNECTED}, {}},
        {"连接 again", Controls(form).Button2, {NOT_CONNECTED}, {}},
        {"设置采样参数", Controls(form).Button4, {NOT_CONNECTED}, {"设置参数：3 1"}},
        {"开始采样", Controls(form).Button1, {}, {}},
        {"状态回报", Controls(form).Button6, {"错误|采样忙，请稍后重试"}, {}},
        {"存储器测试", Controls(form).Button8, {NOT_CONNECTED}, {}},
        {"回传数据", Controls(form).Button3, {}, {IncompleteLine(CHUNKS)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Lines logBefore = RunLog();
        logAtBoxes.lineCounts.clear();
        Click(row.button);
        EXPECT_TRUE(SameLines(TakeBoxes(), row.boxes));
        EXPECT_TRUE(SameLines(RunLog(), Concat({logBefore, row.newLogLines})));
        // What the command logs stands before its message appears.
        for (int count : logAtBoxes.lineCounts)
            EXPECT_EQ(count, static_cast<int>(RunLog().size()));
        EXPECT_TRUE(Controls(form).Button2->isEnabled());
    }
    EXPECT_EQ(form.Logic().setting.SamplePeriodUs, 0.66);
    EXPECT_TRUE(SameSamples(Samples(), SampleArray{}));
    EXPECT_EQ(Controls(form).ProgressBar1->value(), SAMPLE_COUNT);
    EXPECT_TRUE(SameLines(wire.TakeNew(), {})) << "nothing may reach the wire without the analyzer";
}

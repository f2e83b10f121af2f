// One capture from "连接" to the filtered view, as an operator makes it, through the real
// window, the real libusb and the emulated analyzer (run with --trigger-delay-ms 500, so that
// the armed state lasts long enough to be seen).
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>

#include "EmulatedAnalyzer.h"
#include "e2e/E2eSupport.h"
#include "GlitchFilter.h"

namespace {

const std::string ARMED = "状态：采样预备（等待触发）";
const std::string SAMPLING = "状态：正在采样";
const std::string IDLE = "状态：空闲状态";

// The status lines of one capture, polled until idle: armed first, then possibly sampling,
// then idle once, never going back.
::testing::AssertionResult FollowsOneCapture(const Lines& states)
{
    const Lines order{ARMED, SAMPLING, IDLE};
    std::size_t stage = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto at = std::find(order.begin(), order.end(), states[i]);
        const std::size_t s = static_cast<std::size_t>(at - order.begin());
        if (at == order.end() || s < stage)
            return ::testing::AssertionFailure() << "status line " << i << " out of order: " << states[i];
        stage = s;
    }
    if (states.empty() || states.front() != ARMED || states.back() != IDLE ||
        std::count(states.begin(), states.end(), IDLE) != 1)
        return ::testing::AssertionFailure() << "expected armed ... idle, got " << states.size() << " lines";
    return ::testing::AssertionSuccess();
}

}  // namespace

using CaptureRoad = E2eTest;

TEST_F(CaptureRoad, OneCaptureFromConnectToFilteredView)
{
    // 0.66 us: prescaler code 1, timer count 3; the firmware samples every 4/6 us.
    const SampleArray capture = EmulatedAnalyzer::Signals(1, 3);
    SampleArray filtered = capture;
    RemoveOneSampleGlitches(filtered);
    const int glitch = FirstDifference(capture, filtered);
    ASSERT_GE(glitch, 10) << "the emulated capture should hold a one-sample glitch";

    // "连接": opened without a word, the button goes grey, nothing on the wire.
    Click(Controls(form).Button2);
    EXPECT_FALSE(Controls(form).Button2->isEnabled());
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(SameLines(wire.TakeNew(), {}));

    // 0.66 in "us", typed; the live check shows the duration of 32767 periods.
    ASSERT_EQ(Controls(form).ComboBox1->currentText(), "us");
    Type("0.66");
    EXPECT_EQ(Controls(form).Edit11->text(), "0.66");
    EXPECT_EQ(Controls(form).Label1->text().toStdString(), "采样总时长为：21.6262ms");

    // "设置采样参数": the log line is written before the analyzer's OK is shown.
    Click(Controls(form).Button4);
    EXPECT_TRUE(SameLines(TakeBoxes(), {"OK|OK"}));
    EXPECT_EQ(logAtBoxes.lineCounts, std::vector<int>{1});
    EXPECT_TRUE(SameLines(RunLog(), {"设置参数：3 1"}));
    EXPECT_TRUE(SameLines(wire.TakeNew(), {Wire(REQ_SET_TIMEBASE, 0x0103, 0, 4, 1)}));
    EXPECT_DOUBLE_EQ(form.Logic().setting.SamplePeriodUs, 0.66);

    // "开始采样": one request, nothing shown.
    Click(Controls(form).Button1);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(SameLines(wire.TakeNew(), {Wire(REQ_START, 0, 0, 4, 4)}));

    // "状态回报" until the analyzer is idle again.
    int polls = 0;
    for (; polls < 250; ++polls) {
        Click(Controls(form).Button6);
        if (RunLog().back() == IDLE)
            break;
        QTest::qWait(20);
    }
    ASSERT_LT(polls, 250) << "the analyzer never came back to idle";
    const Lines runLog = RunLog();
    EXPECT_TRUE(FollowsOneCapture(Lines(runLog.begin() + 1, runLog.end())));
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(SameLines(wire.TakeNew(), Repeat(Wire(REQ_STATUS, 0, 0, 8, 5), polls + 1)));

    // "回传数据": 164 chunks straight into SampleBuffer, the bar following; no redraw yet.
    const QImage before = Picture();
    const QString label7Before = Controls(form).Label7->text();
    const QString label8Before = Controls(form).Label8->text();
    std::vector<int> positions;
    QObject::connect(Controls(form).ProgressBar1, &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    ASSERT_EQ(Controls(form).ProgressBar1->value(), 0);  // already at 0, so the reset to 0 raises no change
    Click(Controls(form).Button3);
    EXPECT_EQ(positions, ReadBackProgress(false));
    EXPECT_EQ(Controls(form).ProgressBar1->maximum(), SAMPLE_COUNT);
    EXPECT_EQ(Controls(form).ProgressBar1->value(), SAMPLE_COUNT);
    EXPECT_TRUE(SameLines(wire.TakeNew(), ReadBackOnWire()));
    EXPECT_TRUE(SameSamples(Samples(), capture));
    EXPECT_TRUE(SameLines(RunLog(), runLog));
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(Picture() == before);
    EXPECT_EQ(Controls(form).Label7->text(), label7Before);
    EXPECT_EQ(Controls(form).Label8->text(), label8Before);

    // "刷新": the capture from sample 0 at zoom 5, the marker still at x 3.
    Click(Controls(form).Button7);
    EXPECT_EQ(Controls(form).Label7->text().toStdString(), "起始位置:0  时间为:0.00us");
    EXPECT_EQ(Controls(form).Label8->text().toStdString(),
              "标线位置:0 时间:0.00 取值为：0x" + Hex2(capture[0]) + "  时间差为:0(0.00us)");
    EXPECT_TRUE(PictureShows(Picture(), capture, 0, 5));
    EXPECT_EQ(Picture().pixel(3, 5), GREEN);

    // Scroll so that the glitch is the 11th visible sample, and click on the last pixel of its run.
    const int start = glitch - 10;
    Controls(form).ScrollBar1->setValue(start);
    EXPECT_EQ(Controls(form).Label7->text().toStdString(),
              "起始位置:" + std::to_string(start) + "  时间为:" + TimeOfSampleAt066(start) + "us");
    const int markerX = 3 + 5 * 10 + 4;
    ClickImageAt(markerX);
    EXPECT_EQ(form.Logic().marker.MarkerX, markerX);
    EXPECT_EQ(Controls(form).Label8->text().toStdString(), "标线位置:" + std::to_string(glitch) + " 时间:" + TimeOfSampleAt066(glitch) +
                                                     " 取值为：0x" + Hex2(capture[glitch]) + "  时间差为:10(6.67us)");
    const QImage unfiltered = Picture();
    EXPECT_TRUE(PictureShows(unfiltered, capture, start, 5));
    EXPECT_EQ(unfiltered.pixel(markerX, 5), GREEN);
    EXPECT_EQ(unfiltered.pixel(markerX, 270), GREEN);

    // "软件滤波": the buffer is filtered in place; the view waits for the next redraw.
    const QString label8Unfiltered = Controls(form).Label8->text();
    Click(Controls(form).Button9);
    EXPECT_TRUE(SameSamples(Samples(), filtered));
    EXPECT_TRUE(Picture() == unfiltered);
    EXPECT_EQ(Controls(form).Label8->text(), label8Unfiltered);

    // "刷新": the glitch is gone from the picture and from the marker's value.
    Click(Controls(form).Button7);
    EXPECT_EQ(Controls(form).Label8->text().toStdString(), "标线位置:" + std::to_string(glitch) + " 时间:" + TimeOfSampleAt066(glitch) +
                                                     " 取值为：0x" + Hex2(filtered[glitch]) + "  时间差为:10(6.67us)");
    const QImage clean = Picture();
    EXPECT_TRUE(PictureShows(clean, filtered, start, 5));
    for (int channel = 1; channel <= 8; ++channel) {
        const int bit = 1 << (channel - 1);
        if (((capture[glitch] ^ filtered[glitch]) & bit) == 0)
            continue;
        const int x = MidColumn(10, 5);
        const bool wasHigh = (capture[glitch] & bit) != 0;
        EXPECT_EQ(unfiltered.pixel(x, LevelY(channel, wasHigh)), SampleColour(glitch)) << "D" << channel;
        EXPECT_EQ(clean.pixel(x, LevelY(channel, wasHigh)), WHITE) << "D" << channel;
        EXPECT_EQ(clean.pixel(x, LevelY(channel, !wasHigh)), SampleColour(glitch)) << "D" << channel;
    }

    // Viewing and filtering never reach the analyzer; the run log holds only the capture's lines.
    EXPECT_TRUE(SameLines(wire.TakeNew(), {}));
    EXPECT_TRUE(SameLines(RunLog(), runLog));
    EXPECT_TRUE(TakeBoxes().empty());
}

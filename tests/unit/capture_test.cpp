// The capture as a value: the period it was taken at, its channel names and its failed chunks.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "SamplingMath.h"
#include "LogicData.h"
#include "TestRig.h"

namespace {

TEST(Capture, RealPeriodFollowsTheTimeBase)
{
    const struct {
        double operatorPeriodUs;
        std::optional<TimeBase> timeBase;
        double realPeriodUs;
    } cases[] = {
        {0.66, TimeBase{1, 3}, 4.0 / 6},     // the default entry samples at 4/6 µs
        {1.0 / 6, TimeBase{1, 0}, 1.0 / 6},  // 6 MHz
        {43520, TimeBase{7, 255}, 43690.0 + 2.0 / 3},
        {1000, TimeBase{3, 187}, 1002.6666666666666},
        {0.66, std::nullopt, 0.66},  // no time base accepted: the operator's period
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operatorPeriodUs);
        LogicData capture;
        capture.sampling = SamplingSetting{c.operatorPeriodUs, c.timeBase};
        EXPECT_DOUBLE_EQ(capture.RealPeriodUs(), c.realPeriodUs);
        EXPECT_DOUBLE_EQ(capture.SampleRateHz(), 1e6 / c.realPeriodUs);
    }
    // The arithmetic of the setting and the period of its time base agree within one timer tick.
    for (double period : {0.16, 0.66, 42.6, 1000.0, 43520.0}) {
        const TimeBase tb = TimeBaseFor(period);
        EXPECT_LE(period, RealPeriodUs(tb) + 1e-9) << period;
        EXPECT_LT(RealPeriodUs(tb) - period, PrescalerDivider(tb.prescalerCode) / 6.0 + 1e-9) << period;
    }
}

struct Road : TestRig {
    Road()
    {
        EXPECT_TRUE(Connect());
        window.entry = "0.66";
    }
    // Sets the entry's period (µs) with the analyzer answering `reply`, or not at all.
    void Set(const std::string& text, std::optional<std::uint8_t> reply)
    {
        window.entry = text;
        if (reply)
            analyzer.ScriptReplies(REQ_SET_TIMEBASE, {InjectedReply{1, true, {*reply}}});
        else
            analyzer.ScriptReplyCounts(REQ_SET_TIMEBASE, {-ETIMEDOUT, -ETIMEDOUT, -ETIMEDOUT});
        logic.sampling.ApplySampling();
    }
    void Start() { logic.capture.Start(); }
    void ReadBack()
    {
        clock.Advance(2'000'000'000);  // long past the trigger and any capture
        logic.capture.ReadBack();
    }
    const SamplingSetting& Taken() const { return logic.screen.Recording().sampling.value(); }
};

TEST(Capture, KeepsThePeriodItWasTakenAt)
{
    const SamplingSetting accepted066{0.66, TimeBase{1, 3}};
    const SamplingSetting accepted100{100, TimeBase{2, 75}};

    {
        SCOPED_TRACE("setting accepted before the start, another refused after it");
        Road road;
        road.Set("0.66", 0x00);
        road.Start();
        road.Set("100", 0xFF);
        road.ReadBack();
        EXPECT_EQ(road.Taken(), accepted066);
    }
    {
        SCOPED_TRACE("setting accepted after the start belongs to the next capture");
        Road road;
        road.Set("0.66", 0x00);
        road.Start();
        road.Set("100", 0x00);
        road.ReadBack();
        EXPECT_EQ(road.Taken(), accepted066);
        road.Start();
        road.ReadBack();
        EXPECT_EQ(road.Taken(), accepted100);
    }
    {
        SCOPED_TRACE("no start in this run: the setting last accepted at the read-back");
        Road road;
        road.Set("100", 0x00);
        road.ReadBack();
        EXPECT_EQ(road.Taken(), accepted100);
    }
    {
        SCOPED_TRACE("nothing accepted: the operator's period as it stood at the start");
        Road road;
        road.Set("100", std::nullopt);
        road.Start();
        road.Set("200", std::nullopt);
        road.ReadBack();
        EXPECT_EQ(road.Taken(), (SamplingSetting{100, std::nullopt}));
    }
    {
        SCOPED_TRACE("nothing accepted, no start: the operator's period at the read-back");
        Road road;
        road.Set("200", std::nullopt);
        road.ReadBack();
        EXPECT_EQ(road.Taken(), (SamplingSetting{200, std::nullopt}));
    }
}

TEST(Capture, LabelsDoNotMoveWhenTheNextPeriodIsSet)
{
    Road road;
    road.Set("0.66", 0x00);
    road.Start();
    road.ReadBack();
    road.window.messages.clear();
    road.logic.marker.MarkerX = 52;  // sample 49 at zoom 1
    road.window.zoom = 1;
    road.logic.view.Redraw();
    const std::string before = road.window.labels[LabelId::Label8];
    EXPECT_NE(before.find("时间:32.67"), std::string::npos) << before;  // 49 samples of 4/6 us

    road.Set("40000", std::nullopt);  // the analyzer does not answer
    EXPECT_EQ(road.logic.setting.SamplePeriodUs, 40000);
    road.logic.view.Redraw();
    EXPECT_EQ(road.window.labels[LabelId::Label8], before);
}

// The labels time a capture read back at the period the analyzer really sampled at, and, before
// any capture, the operator's period as it stands, refused or not.
TEST(Capture, LabelsTimeSamplesAtTheRealPeriod)
{
    const struct {
        const char* name;
        const char* entry;
        std::optional<std::uint8_t> reply;  // nullopt: no answer
        bool readBack;
        const char* label7;  // at sample 1, zoom 1
    } cases[] = {
        {"1 us accepted, read back: 7 ticks of 1/6 us", "1", 0x00, true, "起始位置:1  时间为:1.17us"},
        {"2 us accepted, read back", "2", 0x00, true, "起始位置:1  时间为:2.17us"},
        {"0.66 us accepted, read back", "0.66", 0x00, true, "起始位置:1  时间为:0.67us"},
        {"no time base known: the period that stood", "2", std::nullopt, true, "起始位置:1  时间为:2.00us"},
        {"refused, nothing read back: the period as it stands", "100", 0xFF, false, "起始位置:1  时间为:100.00us"},
        {"a binary tie, nothing read back", "0.625", 0x00, false, "起始位置:1  时间为:0.63us"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Road road;
        road.Set(c.entry, c.reply);
        if (c.readBack) {
            road.Start();
            road.ReadBack();
        }
        road.window.zoom = 1;
        road.window.scrollMax = SAMPLE_COUNT;
        road.window.scrollPos = 1;
        road.logic.view.Redraw();
        EXPECT_EQ(road.window.labels[LabelId::Label7], c.label7);
    }
}

TEST(Capture, ReadBackRecordsNamesTimeAndFailedChunks)
{
    Road road;
    road.window.notes[2] = "RX";
    road.window.notes[6] = "SCL";
    road.analyzer.InjectReply(road.analyzer.RequestCount() + 5, InjectedReply{-EPIPE});
    road.analyzer.InjectReply(road.analyzer.RequestCount() + 163, InjectedReply{100});
    road.ReadBack();
    const LogicData& c = road.logic.screen.Recording();
    EXPECT_EQ(FirstChannelNames(c), (ChannelNames{"D1", "D2", "RX", "D4", "D5", "D6", "SCL", "D8"}));
    EXPECT_TRUE(c.readBackAt.has_value());
    // libusb's error is kept: a stall.
    EXPECT_EQ(c.failedChunks, (std::vector<ChunkFailure>{{5, 0, 200, -EPIPE}, {163, 100, 168, 0}}));
    EXPECT_FALSE(c.Complete());

    road.ReadBack();  // a whole one clears the list
    EXPECT_TRUE(road.logic.screen.Recording().Complete());
}

}  // namespace

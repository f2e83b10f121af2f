// Measurements on the emulated analyzer's capture, whose signals are known exactly: the
// clock and the square wave, the PWM duty at cursors around one period, and the glitches on D8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChannelMeasurements.h"
#include "support/TracePixels.h"
#include "EmulatedAnalyzer.h"

namespace {

constexpr int D1 = 0, D2 = 1, D4 = 3, D8 = 7;
// Truths of the emulated inputs (emulator/EmulatedAnalyzer.cpp), in 1/6 µs ticks.
constexpr double CLOCK_PERIOD_US = 10.0;    // 100 kHz
constexpr double SQUARE_PERIOD_US = 100.0;  // 10 kHz
constexpr std::int64_t PWM_PERIOD_TICKS = 6000;

double PwmDutyOfCycle(std::int64_t cycle)
{
    const std::int64_t phase = cycle % 100;
    const std::int64_t sweep = phase < 50 ? phase : 100 - phase;
    return (50 + 900 * sweep / 50) / 1000.0;
}

struct TimeBaseRow {
    std::uint8_t prescaler, timer;
};
// From 1/6 µs per sample to 2.67 µs per sample (under four samples per clock period).
constexpr TimeBaseRow TIME_BASES[] = {{1, 0}, {1, 3}, {1, 6}, {2, 1}};

class EmulatedCapture : public ::testing::TestWithParam<TimeBaseRow> {
protected:
    const TimeBase timeBase{GetParam().prescaler, GetParam().timer};
    const double periodUs = RealPeriodUs(timeBase);
    const SampleArray samples = EmulatedAnalyzer::Signals(timeBase.prescalerCode, timeBase.timerCount);
    const CaptureSummary summary{samples};
};

}  // namespace

TEST_P(EmulatedCapture, ClockAndSquareWaveFrequencyWithinOneSamplePeriod)
{
    const ChannelMeasurements all = MeasureChannels(summary, 0, SAMPLE_COUNT);
    for (const auto& [channel, truthUs] : {std::pair{D1, CLOCK_PERIOD_US}, std::pair{D2, SQUARE_PERIOD_US}}) {
        ASSERT_TRUE(all[channel].meanPeriodSamples) << "D" << channel + 1;
        const double measuredUs = *all[channel].meanPeriodSamples * periodUs;
        EXPECT_NEAR(measuredUs, truthUs, periodUs) << "D" << channel + 1 << " at " << periodUs << " us";
        EXPECT_NEAR(*all[channel].dutyCycle, 0.5, 1.0 / (truthUs / periodUs)) << "D" << channel + 1;
    }
}

TEST_P(EmulatedCapture, PwmDutyBetweenCursorsWithinOneSample)
{
    const std::int64_t ticks = PeriodTicks(timeBase);
    int checked = 0;
    for (std::int64_t cycle = 1;; ++cycle) {
        // Cursor A on the cycle's rising edge, B on the next cycle's.
        const std::int64_t startTick = cycle * PWM_PERIOD_TICKS;
        const auto firstSample = static_cast<int>((startTick + ticks - 1) / ticks);
        const auto a = NextEdge(summary, D4, firstSample - 1);
        if (!a || *a >= SAMPLE_COUNT)
            break;
        const auto fall = NextEdge(summary, D4, *a);
        const auto b = fall ? NextEdge(summary, D4, *fall) : std::nullopt;
        if (!b)
            break;
        ASSERT_EQ(*a, firstSample) << "the rise is the first sample of cycle " << cycle;
        const ChannelMeasurement m = MeasureChannel(summary, D4, *a, *b);
        EXPECT_NEAR(*m.dutyCycle, PwmDutyOfCycle(cycle), 1.0 / (*b - *a)) << "cycle " << cycle << " at " << periodUs;
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

// The emulator places a glitch where all inputs are steady for three samples, which the
// slowest rate above never has (the clock changes every 3.75 samples there).
class EmulatedGlitches : public EmulatedCapture {};
constexpr TimeBaseRow GLITCH_TIME_BASES[] = {{1, 0}, {1, 3}, {1, 6}};

TEST_P(EmulatedGlitches, ShowAtFullCaptureZoom)
{
    constexpr int kColumns = 1000, kRow = 20;
    const ColumnMap map{0, SAMPLE_COUNT, kColumns};
    const OverviewGeometry geometry{0, 0, kRow};
    std::vector<std::uint32_t> pixels(kColumns * kRow * CHANNEL_COUNT);
    std::vector<RangeLevels> levels;
    DrawTracePixels({pixels.data(), kColumns, kColumns, kRow * CHANNEL_COUNT}, summary, map, geometry, {}, levels);
    int glitches = 0;
    for (int i = 1; i + 1 < SAMPLE_COUNT; ++i) {
        const bool alone = summary.High(D8, i) != summary.High(D8, i - 1) && summary.High(D8, i - 1) == summary.High(D8, i + 1);
        if (!alone)
            continue;
        ++glitches;
        const int column = map.ColumnOf(i);
        EXPECT_EQ(LevelOf(levels[column], D8), ColumnLevel::Changes) << "glitch at " << i;
        for (int y = geometry.HighY(D8); y <= geometry.LowY(D8); ++y)
            ASSERT_EQ(pixels[y * kColumns + column], OverviewColors{}.trace[D8]) << "glitch at " << i << ", y " << y;
    }
    EXPECT_GE(glitches, 10) << "the emulator puts one in most blocks of 1000 samples";
}

namespace {
std::string TimeBaseName(const ::testing::TestParamInfo<TimeBaseRow>& info)
{
    return "prescaler" + std::to_string(info.param.prescaler) + "_timer" + std::to_string(info.param.timer);
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(TimeBases, EmulatedCapture, ::testing::ValuesIn(TIME_BASES), TimeBaseName);
INSTANTIATE_TEST_SUITE_P(TimeBases, EmulatedGlitches, ::testing::ValuesIn(GLITCH_TIME_BASES), TimeBaseName);

// The overview's costs: the capture summary made once per capture, one repaint of the whole
// capture at 1000 pixel columns, and the measurement table over the whole capture. Each on the
// emulated analyzer's capture and on the worst case, every channel toggling at every sample.
#include <benchmark/benchmark.h>

#include <QImage>
#include <random>

#include "analysis/ChannelMeasurements.h"
#include "analysis/MeasureText.h"
#include "analysis/OverviewPicture.h"
#include "app/OverviewCanvas.h"
#include "bench/WindowBench.h"
#include "emulator/EmulatedAnalyzer.h"

namespace {

constexpr int COLUMNS = 1000;
constexpr int CANVAS_HEIGHT = OverviewCanvas::STRIP_HEIGHT + CHANNEL_COUNT * 40;

enum class Data { Emulated, Toggling, Random };

SampleArray Capture(std::int64_t kind)
{
    SampleArray samples{};
    switch (static_cast<Data>(kind)) {
    case Data::Emulated:
        samples = EmulatedAnalyzer::Signals(1, 3);
        break;
    case Data::Toggling:
        FillToggling(samples);
        break;
    case Data::Random: {
        std::mt19937 rng(1234);
        for (auto& s : samples)
            s = static_cast<std::uint8_t>(rng());
        break;
    }
    }
    return samples;
}

void BM_CaptureSummary(benchmark::State& st)
{
    const SampleArray samples = Capture(st.range(0));
    for (auto _ : st) {
        CaptureSummary summary(samples);
        benchmark::DoNotOptimize(summary.Plane(7).data());
        benchmark::ClobberMemory();
    }
}

// The traces of the whole capture into the picture, 1000 columns of 32 or 33 samples.
void BM_OverviewTraces(benchmark::State& st)
{
    const SampleArray samples = Capture(st.range(0));
    const CaptureSummary summary(samples);
    QImage image(OverviewCanvas::NAME_WIDTH + COLUMNS, CANVAS_HEIGHT, QImage::Format_RGB32);
    const OverviewGeometry geometry{OverviewCanvas::NAME_WIDTH, OverviewCanvas::STRIP_HEIGHT, 40};
    std::vector<RangeLevels> levels;
    for (auto _ : st) {
        DrawOverviewTraces({reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                            static_cast<int>(image.bytesPerLine() / 4)},
                           summary, {0, SAMPLE_COUNT, COLUMNS}, geometry, OverviewColors{}, levels);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

// A whole paint of the overview's traces widget: the traces, the names, the band, the marker
// and both cursors.
void BM_OverviewCanvasPaint(benchmark::State& st)
{
    const SampleArray samples = Capture(st.range(0));
    const CaptureSummary summary(samples);
    OverviewCanvas canvas;
    canvas.resize(OverviewCanvas::NAME_WIDTH + COLUMNS, CANVAS_HEIGHT);
    canvas.SetSummary(&summary);
    canvas.SetMainView(16000, 100, 16010);
    canvas.SetCursors(3000, 9000);
    QImage image(canvas.size(), QImage::Format_RGB32);
    for (auto _ : st) {
        canvas.Render(image);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

// The numbers of all eight channels over the whole capture, and the table's texts.
void BM_MeasurementTable(benchmark::State& st)
{
    const SampleArray samples = Capture(st.range(0));
    const CaptureSummary summary(samples);
    const ChannelNames names = DefaultChannelNames();
    for (auto _ : st) {
        const MeasurementTable table = MakeMeasurementTable(names, MeasureChannels(summary, 0, SAMPLE_COUNT), 0.6667, ".");
        benchmark::DoNotOptimize(table.rows.data());
    }
}

constexpr int REPETITIONS = 7;

void DataArgs(benchmark::internal::Benchmark* b)
{
    b->ArgName("data");  // 0 emulated analyzer, 1 every channel toggling, 2 random
    for (Data d : {Data::Emulated, Data::Toggling, Data::Random})
        b->Arg(static_cast<int>(d));
    b->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_CaptureSummary)->Apply(DataArgs);
BENCHMARK(BM_OverviewTraces)->Apply(DataArgs);
BENCHMARK(BM_OverviewCanvasPaint)->Apply(DataArgs);
BENCHMARK(BM_MeasurementTable)->Apply(DataArgs);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

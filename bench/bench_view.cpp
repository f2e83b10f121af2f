// Redraw cost of the waveform view on the real picture, against plain QPainter
// line drawing, and the cost of one glitch-filter pass.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <random>

#include "app/ImageCanvas.h"
#include "bench/WindowBench.h"
#include "view/GlitchFilter.h"
#include "view/WaveformView.h"

namespace {

constexpr int IMAGE_WIDTH = 500;
constexpr int IMAGE_HEIGHT = 273;

void BM_ShowData(benchmark::State& st)
{
    const int zoom = static_cast<int>(st.range(0));
    ImageCanvas picture(IMAGE_WIDTH, IMAGE_HEIGHT);
    InertWindow window;
    window.zoom = zoom;
    window.picture = &picture;
    CaptureState state;
    FillToggling(state.SampleBuffer);
    WaveformView view(window, state);
    for (auto _ : st) {
        view.ShowData();
        benchmark::DoNotOptimize(picture.Picture().constBits());
        benchmark::ClobberMemory();
    }
    st.counters["segments"] = 2.0 * CHANNEL_COUNT * (IMAGE_WIDTH / zoom);
}

// The same picture drawn the obvious way: one QPainter line per segment.
void BM_QPainterDrawLine(benchmark::State& st)
{
    const int zoom = static_cast<int>(st.range(0));
    CaptureState state;
    FillToggling(state.SampleBuffer);
    QImage image(IMAGE_WIDTH, IMAGE_HEIGHT, QImage::Format_RGB32);
    const int visible = IMAGE_WIDTH / zoom;
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0);
    for (auto _ : st) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT, Qt::white);
        for (int n = 1; n <= CHANNEL_COUNT; ++n) {
            const int baseline = FIRST_BASELINE_Y + ROW_PITCH * (n - 1);
            QPoint pen(TRACE_LEFT_X, baseline);
            for (int j = 0; j < visible; ++j) {
                painter.setPen(QPen((j & 1) ? blue : red, TRACE_PEN_WIDTH));
                const int y = baseline - HIGH_RISE * ((state.SampleBuffer[j] >> (n - 1)) & 1);
                const QPoint edge(pen.x(), y);
                painter.drawLine(pen, edge);
                const QPoint run(edge.x() + zoom, y);
                painter.drawLine(edge, run);
                pen = run;
            }
        }
        painter.setPen(QPen(green, MARKER_PEN_WIDTH));
        painter.drawLine(TRACE_LEFT_X, 0, TRACE_LEFT_X, IMAGE_HEIGHT);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    st.counters["segments"] = 2.0 * CHANNEL_COUNT * visible;
}

enum class FilterData { Toggling, Random, Zero };

// Each pass starts from the same unfiltered capture; the copy is part of the figure.
void BM_SData(benchmark::State& st)
{
    SampleArray original{};
    switch (static_cast<FilterData>(st.range(0))) {
    case FilterData::Toggling:
        FillToggling(original);
        break;
    case FilterData::Random: {
        std::mt19937 rng(1234);
        for (auto& s : original)
            s = static_cast<std::uint8_t>(rng());
        break;
    }
    case FilterData::Zero:
        break;
    }
    SampleArray samples;
    for (auto _ : st) {
        samples = original;
        SData(samples);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
}

constexpr int REPETITIONS = 7;

BENCHMARK(BM_ShowData)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QPainterDrawLine)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SData)
    ->ArgName("data")  // 0 toggling, 1 random, 2 all zero
    ->Arg(static_cast<int>(FilterData::Toggling))
    ->Arg(static_cast<int>(FilterData::Random))
    ->Arg(static_cast<int>(FilterData::Zero))
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

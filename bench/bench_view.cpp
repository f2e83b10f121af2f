// Redraw cost of the waveform view on the real picture, against QPainter drawing the same
// pixels (checked before timing) and the naive QPainter drawing, and the cost of one
// glitch-filter pass.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <random>

#include "ImageCanvas.h"
#include "bench/WindowBench.h"
#include "GlitchFilter.h"
#include "WaveformView.h"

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
    ViewParts state;
    state.ShowToggling();
    WaveformView view(window, state.screen, state.setting, state.marker);
    for (auto _ : st) {
        view.Redraw();
        benchmark::DoNotOptimize(picture.Picture().constBits());
        benchmark::ClobberMemory();
    }
    st.counters["segments"] = 2.0 * CHANNEL_COUNT * (IMAGE_WIDTH / zoom);
}

// The rectangles a square pen of TRACE_PEN_WIDTH sweeps along ShowData's segments, as the real
// picture stamps them (ImageCanvas): the fairest QPainter drawing fills exactly these.
constexpr int PEN_LO = TRACE_PEN_WIDTH / 2;
constexpr int PEN_HI = TRACE_PEN_WIDTH - 1 - PEN_LO;

QRect Swept(int x0, int y0, int x1, int y1)
{
    return QRect(QPoint(std::min(x0, x1) - PEN_LO, std::min(y0, y1) - PEN_LO),
                 QPoint(std::max(x0, x1) + PEN_HI, std::max(y0, y1) + PEN_HI));
}

// Calls draw(rect, odd) for every segment in ShowData's order. With trimmed segments, each
// leaves out the pixels that the next sample's edge paints over anyway, so that no two
// rectangles of different colours overlap and the order of drawing no longer matters.
template <typename Draw>
void ForEachSegment(const SampleArray& samples, int zoom, bool trimmed, Draw&& draw)
{
    const int visible = IMAGE_WIDTH / zoom;
    for (int n = 1; n <= CHANNEL_COUNT; ++n) {
        const int baseline = FIRST_BASELINE_Y + ROW_PITCH * (n - 1);
        const auto level = [&](int j) { return baseline - HIGH_RISE * ((samples[j] >> (n - 1)) & 1); };
        int penY = baseline;
        int x = TRACE_LEFT_X;
        for (int j = 0; j < visible; ++j) {
            const bool odd = (j & 1) != 0;
            const int y = level(j);
            const QRect edge = Swept(x, penY, x, y);
            QRect run = Swept(x, y, x + zoom, y);
            if (!trimmed || j + 1 == visible) {
                draw(edge, odd);
                draw(run, odd);
            } else {
                // The next edge covers the columns from x + zoom - PEN_LO on, over its own rows.
                const int nextLeft = x + zoom - PEN_LO;
                const QRect next = Swept(x + zoom, y, x + zoom, level(j + 1));
                draw(edge.adjusted(0, 0, std::min(0, nextLeft - 1 - edge.right()), 0), odd);
                if (nextLeft <= edge.right()) {
                    // Zoom 1: the edges stand side by side; keep this edge's rows outside the next one's.
                    const QRect shared(QPoint(nextLeft, edge.top()), edge.bottomRight());
                    if (shared.top() < next.top())
                        draw(QRect(shared.topLeft(), QPoint(shared.right(), next.top() - 1)), odd);
                    if (shared.bottom() > next.bottom())
                        draw(QRect(QPoint(shared.left(), next.bottom() + 1), shared.bottomRight()), odd);
                }
                run.setRight(nextLeft - 1);
                if (!run.isEmpty())
                    draw(run, odd);
            }
            x += zoom;
            penY = y;
        }
    }
}

const QColor RED(255, 0, 0), BLUE(0, 0, 255), GREEN(0, 128, 0);

void FinishPicture(QPainter& painter, int markerX)
{
    painter.fillRect(markerX, 0, MARKER_PEN_WIDTH, IMAGE_HEIGHT, GREEN);
}

// What ShowData draws for the benchmarks' state, for checking that a QPainter version draws
// the same pixels before it is timed.
QImage ShowDataPicture(int zoom)
{
    ImageCanvas picture(IMAGE_WIDTH, IMAGE_HEIGHT);
    InertWindow window;
    window.zoom = zoom;
    window.picture = &picture;
    ViewParts state;
    state.ShowToggling();
    WaveformView(window, state.screen, state.setting, state.marker).Redraw();
    return picture.Picture().copy();
}

bool SamePixels(benchmark::State& st, const QImage& drawn, int zoom)
{
    if (drawn.convertToFormat(QImage::Format_RGB32) == ShowDataPicture(zoom))
        return true;
    st.SkipWithError("not the pixels ShowData draws");
    return false;
}

// One QPainter::fillRect per segment, in ShowData's order: the raster engine's solid fill,
// no pen, no stroker.
void BM_QPainterFillRect(benchmark::State& st)
{
    const int zoom = static_cast<int>(st.range(0));
    ViewParts state;
    state.ShowToggling();
    QImage image(IMAGE_WIDTH, IMAGE_HEIGHT, QImage::Format_RGB32);
    const auto redraw = [&] {
        QPainter painter(&image);
        painter.fillRect(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT, Qt::white);
        ForEachSegment(state.screen.Picture(), zoom, false,
                       [&](const QRect& r, bool odd) { painter.fillRect(r, odd ? BLUE : RED); });
        FinishPicture(painter, state.MarkerX);
    };
    redraw();
    if (!SamePixels(st, image, zoom))
        return;
    for (auto _ : st) {
        redraw();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

// All segments of one colour in one QPainter::drawRects call (runs trimmed so that the two
// colours never overlap); the rectangle lists keep their memory from one redraw to the next.
void BM_QPainterDrawRects(benchmark::State& st)
{
    const int zoom = static_cast<int>(st.range(0));
    ViewParts state;
    state.ShowToggling();
    QImage image(IMAGE_WIDTH, IMAGE_HEIGHT, QImage::Format_RGB32);
    QList<QRect> even, odd;
    const auto redraw = [&] {
        even.clear();
        odd.clear();
        ForEachSegment(state.screen.Picture(), zoom, true, [&](const QRect& r, bool isOdd) { (isOdd ? odd : even).push_back(r); });
        QPainter painter(&image);
        painter.fillRect(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT, Qt::white);
        painter.setPen(Qt::NoPen);
        painter.setBrush(RED);
        painter.drawRects(even.constData(), static_cast<int>(even.size()));
        painter.setBrush(BLUE);
        painter.drawRects(odd.constData(), static_cast<int>(odd.size()));
        FinishPicture(painter, state.MarkerX);
    };
    redraw();
    if (!SamePixels(st, image, zoom))
        return;
    for (auto _ : st) {
        redraw();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

// The same traces drawn the naive way: a new pen and one stroked QPainter line per segment.
// Kept for comparison with earlier figures; its pixels are not those of ShowData.
void BM_QPainterDrawLine(benchmark::State& st)
{
    const int zoom = static_cast<int>(st.range(0));
    ViewParts state;
    state.ShowToggling();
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
                const int y = baseline - HIGH_RISE * ((state.screen.Picture()[j] >> (n - 1)) & 1);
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
        RemoveOneSampleGlitches(samples);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
}

constexpr int REPETITIONS = 7;

BENCHMARK(BM_ShowData)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QPainterFillRect)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QPainterDrawRects)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)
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

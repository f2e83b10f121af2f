// The overview's costs: the capture summary made once per capture, one repaint of the whole
// capture at 1000 pixel columns, and the measurement table over the whole capture. Each on the
// emulated analyzer's capture and on the worst case, every channel toggling at every sample.
// Zoom to fit and the pattern search on the analyzer's 32768 samples and on 10 million (the
// emulated capture over and over): the zoom with its repaint at 1920 columns, the search for a
// pattern that is not there, which walks the whole capture; the search and the measurement table
// over 10 million samples of 16 channels.
#include <benchmark/benchmark.h>

#include <QImage>
#include <memory>
#include <random>
#include <string>

#include "ChannelGroups.h"
#include "ChannelMeasurements.h"
#include "DecodedRows.h"
#include "MeasureText.h"
#include "ImagePixels.h"
#include "OverviewCanvas.h"
#include "OverviewTraces.h"
#include "OverviewWindow.h"
#include "ScreenCapture.h"
#include "ScreenModel.h"
#include "PatternSearch.h"
#include "bench/WindowBench.h"
#include "EmulatedAnalyzer.h"
#include "LogicData.h"

namespace {

constexpr int COLUMNS = 1000;
constexpr int CANVAS_HEIGHT = OverviewCanvas::STRIP_HEIGHT + CHANNEL_COUNT * 40;

enum class Data { Emulated, Toggling, Random };

SampleArray Capture(Data kind)
{
    SampleArray samples{};
    switch (kind) {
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

// The summary made once per capture.
void Summary(benchmark::State& st, Data data)
{
    const SampleArray samples = Capture(data);
    for (auto _ : st) {
        CaptureSummary summary(samples);
        benchmark::DoNotOptimize(summary.Plane(7).data());
        benchmark::ClobberMemory();
    }
}

// A whole paint of the overview's traces widget at the given number of columns: the traces of the
// whole capture, the names, the main view's band and marker, both cursors.
void Repaint(benchmark::State& st, Data data)
{
    const SampleArray samples = Capture(data);
    const CaptureSummary summary(samples);
    OverviewCanvas canvas;
    canvas.resize(OverviewCanvas::NAME_WIDTH + static_cast<int>(st.range(0)), CANVAS_HEIGHT);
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

// Three decoded rows holding 16 000 annotations in all over the whole capture, each with a long
// and a short text, drawn at 1920 columns.
constexpr int COLUMNS_WIDE = 1920, ROWS = 3, ANNOTATIONS = 16'000;

DecoderRun DecodedRun()
{
    auto store = std::make_shared<AnnotationStore>();
    for (int i = 0; i < ANNOTATIONS; ++i) {
        const auto start = static_cast<std::uint64_t>(std::int64_t{i / ROWS} * SAMPLE_COUNT * ROWS / ANNOTATIONS);
        store->Add({start, start + 5, "uart-1", "uart", i % ROWS, i % ROWS, {"Data: 0x54", "54"}});
    }
    DecoderRun run;
    run.id = 1;
    for (int r = 0; r < ROWS; ++r)
        run.rows.push_back({"uart", r, "row", "row " + std::to_string(r)});
    run.annotations = std::move(store);
    return run;
}

// The repaint of the overview with those rows under the traces.
void BM_Repaint_DecodedRows(benchmark::State& st)
{
    const SampleArray samples = Capture(Data::Emulated);
    const CaptureSummary summary(samples);
    const DecoderRun run = DecodedRun();
    OverviewCanvas canvas;
    canvas.resize(OverviewCanvas::NAME_WIDTH + COLUMNS_WIDE,
                  CANVAS_HEIGHT + OverviewCanvas::RULER_HEIGHT + ROWS * OverviewCanvas::DECODED_ROW_HEIGHT);
    canvas.SetSummary(&summary);
    canvas.SetDecodedRows(DecodedRowsOf(run));
    canvas.SetMainView(16000, 100, 16010);
    canvas.SetCursors(3000, 9000);
    QImage image(canvas.size(), QImage::Format_RGB32);
    for (auto _ : st) {
        canvas.Render(image);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

// The same overview on the screen, repainted and uploaded as cursor A moves, against a plain
// widget that uploads a picture of the same size in the same run (its floor on this X server).
void BM_RepaintShown_DecodedRows(benchmark::State& st)
{
    const SampleArray samples = Capture(Data::Emulated);
    const CaptureSummary summary(samples);
    const DecoderRun run = DecodedRun();
    const QSize size(OverviewCanvas::NAME_WIDTH + COLUMNS_WIDE,
                     CANVAS_HEIGHT + OverviewCanvas::RULER_HEIGHT + ROWS * OverviewCanvas::DECODED_ROW_HEIGHT);
    const bool bare = st.range(0) == 1;
    QWidget window;
    window.resize(size);
    QWidget* shown = nullptr;
    PlainPicture* plain = nullptr;
    if (bare) {
        shown = plain = new PlainPicture(&window, size);
    } else {
        auto* canvas = new OverviewCanvas(&window);
        canvas->SetSummary(&summary);
        canvas->SetDecodedRows(DecodedRowsOf(run));
        canvas->SetMainView(16000, 100, 16010);
        canvas->SetCursors(3000, 9000);
        shown = canvas;
    }
    shown->resize(size);
    ShowAndSettle(window);
    // Each repaint shows something new: cursor A one sample further, as a drag moves it.
    int step = 0;
    for (auto _ : st) {
        if (plain)
            plain->Clear(true);
        else
            static_cast<OverviewCanvas*>(shown)->SetCursors(3000 + step++ % 1000, 9000);
        shown->update();
        QCoreApplication::processEvents();
    }
    st.SetLabel(bare ? "bare picture" : "overview");
}

// The traces alone, as drawn into the picture, at the given number of columns.
void Traces(benchmark::State& st, Data data)
{
    const SampleArray samples = Capture(data);
    const CaptureSummary summary(samples);
    const int columns = static_cast<int>(st.range(0));
    QImage image(OverviewCanvas::NAME_WIDTH + columns, CANVAS_HEIGHT, QImage::Format_RGB32);
    const OverviewGeometry geometry{OverviewCanvas::NAME_WIDTH, OverviewCanvas::STRIP_HEIGHT, 40};
    std::vector<RangeLevels> levels;
    RectLayers layers;  // kept between drawings, as the canvas keeps them
    const PixelRows pixels = PixelsOf(image);
    for (auto _ : st) {
        layers.Clear();
        LayOverviewTraces(layers, summary, {0, SAMPLE_COUNT, columns}, geometry, OverviewColors{}, pixels.width,
                          pixels.height, levels);
        FillLayers(pixels, layers.Layers());
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

// The numbers of all eight channels over the whole capture, and the table's texts.
void MeasureTable(benchmark::State& st, Data data)
{
    const SampleArray samples = Capture(data);
    const CaptureSummary summary(samples);
    const ChannelNames names = DefaultChannelNames();
    for (auto _ : st) {
        const MeasurementTable table =
            MakeMeasurementTable(names, MeasureChannels(summary, 0, SAMPLE_COUNT), 0.6667, ".");
        benchmark::DoNotOptimize(table.rows.data());
    }
}

// `count` samples: the emulated capture repeated, D8 kept low so that a pattern wanting it high
// is found nowhere.
std::vector<std::uint8_t> LongCapture(int count)
{
    const SampleArray one = Capture(Data::Emulated);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = one[static_cast<std::size_t>(i % SAMPLE_COUNT)] & 0x7F;
    return samples;
}

// From a range of a hundredth of the capture to the whole of it, repainted at 1920 columns with
// eight traces, the ruler and both cursors.
void BM_ZoomToFit(benchmark::State& st)
{
    const std::vector<std::uint8_t> samples = LongCapture(static_cast<int>(st.range(0)));
    const CaptureSummary summary(samples);
    OverviewCanvas canvas;
    canvas.resize(OverviewCanvas::NAME_WIDTH + 1920, CANVAS_HEIGHT + OverviewCanvas::RULER_HEIGHT);
    canvas.SetSummary(&summary);
    canvas.SetPeriodUs(0.6667);
    canvas.SetCursors(3000, 9000);
    QImage image(canvas.size(), QImage::Format_RGB32);
    const int count = summary.SampleCount();
    for (auto _ : st) {
        st.PauseTiming();
        canvas.SetRange(count / 2, count / 100);
        st.ResumeTiming();
        canvas.ZoomToFit();
        canvas.Render(image);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

// The overview of a recording of 10 million samples on 16 channels (as a session of another
// analyzer opens), from nothing to its first painted picture: the window made, the summaries of
// both groups of channels built, laid out and painted.
void BM_OverviewFirstPicture_LongWide(benchmark::State& st)
{
    const std::vector<std::uint8_t> low = LongCapture(10'000'000);
    auto data = std::make_shared<LogicData>();
    data->unitSize = 2;
    data->channelNames = DefaultChannelNameList(16);
    data->sampling = SamplingSetting{0.1, std::nullopt};
    data->units.resize(low.size() * 2);
    for (std::size_t i = 0; i < low.size(); ++i) {
        data->units[2 * i] = low[i];
        data->units[2 * i + 1] = low[(i + 1000) % low.size()];
    }
    QWidget mainWindow;
    ScreenModel model;
    model.ShowRecording(data);
    for (auto _ : st) {
        OverviewWindow overview(model, mainWindow);
        PaintCounter paints(overview.Canvas);
        overview.show();
        while (paints.Count() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        st.PauseTiming();
        overview.close();
        QCoreApplication::processEvents();
        st.ResumeTiming();
    }
}

// The summary of a long recording, made once per group of eight channels: its time, and the
// memory it holds per sample beside the recording's one byte per sample of the group.
void BM_Summary_Long(benchmark::State& st)
{
    const std::vector<std::uint8_t> samples = LongCapture(static_cast<int>(st.range(0)));
    std::size_t bytes = 0;
    for (auto _ : st) {
        CaptureSummary summary(samples);
        bytes = summary.Bytes();
        benchmark::DoNotOptimize(summary.Plane(7).data());
        benchmark::ClobberMemory();
    }
    st.counters["bytes_per_sample"] = static_cast<double>(bytes) / static_cast<double>(samples.size());
}

// D1 rising while D2 .. D8 are high: never, so the search goes from the first sample to the last.
void BM_PatternSearch(benchmark::State& st)
{
    const std::vector<std::uint8_t> samples = LongCapture(static_cast<int>(st.range(0)));
    const CaptureSummary summary(samples);
    SamplePattern pattern;
    for (int c = 1; c < CHANNEL_COUNT; ++c)
        pattern.Set(c, PinCondition::High);
    pattern.Set(0, PinCondition::Rising);
    for (auto _ : st) {
        std::optional<int> found = NextMatch(summary, pattern, -1);
        benchmark::DoNotOptimize(found);
        if (found)
            st.SkipWithError("the pattern should not be in the capture");
    }
}

// A recording of 16 channels, 10 million samples: both groups of eight the emulated capture over
// and over, D8 and D16 kept low.
struct WideCapture {
    std::vector<CaptureSummary> summaries;
    std::vector<const CaptureSummary*> groups;

    explicit WideCapture(int count)
    {
        const std::vector<std::uint8_t> samples = LongCapture(count);
        summaries.emplace_back(samples);
        summaries.emplace_back(samples);
        for (const CaptureSummary& s : summaries)
            groups.push_back(&s);
    }
    ChannelGroups Groups() const { return {groups, 2 * CHANNEL_COUNT}; }
};

// D1 rising while D2 .. D7 and D9 .. D16 are high: never, so the search reads planes of both
// groups from the first sample to the last.
void BM_PatternSearch_16Channels(benchmark::State& st)
{
    const WideCapture capture(static_cast<int>(st.range(0)));
    SamplePattern pattern;
    for (int c = 1; c < 2 * CHANNEL_COUNT; ++c)
        if (c != CHANNEL_COUNT - 1)
            pattern.Set(c, PinCondition::High);
    pattern.Set(0, PinCondition::Rising);
    for (auto _ : st) {
        std::optional<int> found = NextMatch(capture.Groups(), pattern, -1);
        benchmark::DoNotOptimize(found);
        if (found)
            st.SkipWithError("the pattern should not be in the capture");
    }
}

// The table of all 16 channels over the whole recording, as the overview makes it when the
// cursors move.
void BM_MeasurementTable_16Channels(benchmark::State& st)
{
    const WideCapture capture(static_cast<int>(st.range(0)));
    const std::vector<std::string> names = DefaultChannelNameList(2 * CHANNEL_COUNT);
    const int count = capture.Groups().SampleCount();
    for (auto _ : st) {
        const MeasurementTable table = MakeMeasurementTable(names, MeasureChannels(capture.Groups(), 0, count), 1, ".");
        benchmark::DoNotOptimize(table.rows.data());
    }
}

// The plain names measure the emulated analyzer's capture, _Toggling and _Random the worst cases.
void BM_Summary(benchmark::State& st) { Summary(st, Data::Emulated); }
void BM_Summary_Random(benchmark::State& st) { Summary(st, Data::Random); }
void BM_Repaint(benchmark::State& st) { Repaint(st, Data::Emulated); }
void BM_Repaint_Toggling(benchmark::State& st) { Repaint(st, Data::Toggling); }
void BM_Repaint_Random(benchmark::State& st) { Repaint(st, Data::Random); }
void BM_Traces(benchmark::State& st) { Traces(st, Data::Emulated); }
void BM_MeasurementTable(benchmark::State& st) { MeasureTable(st, Data::Emulated); }
void BM_MeasurementTable_Toggling(benchmark::State& st) { MeasureTable(st, Data::Toggling); }
void BM_MeasurementTable_Random(benchmark::State& st) { MeasureTable(st, Data::Random); }

constexpr int REPETITIONS = 7;

void Aggregated(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Summary)->Apply(Aggregated);
BENCHMARK(BM_Summary_Random)->Apply(Aggregated);
BENCHMARK(BM_Repaint)->Arg(1000)->Arg(2000)->Apply(Aggregated);
BENCHMARK(BM_Repaint_Toggling)->Arg(1000)->Apply(Aggregated);
BENCHMARK(BM_Repaint_Random)->Arg(1000)->Apply(Aggregated);
BENCHMARK(BM_Repaint_DecodedRows)->Apply(Aggregated);
// 0: the overview; 1: the bare picture of the same size.
BENCHMARK(BM_RepaintShown_DecodedRows)->ArgName("bare")->Arg(0)->Arg(1)->Apply(Aggregated);
BENCHMARK(BM_Traces)->Arg(1000)->Apply(Aggregated);
BENCHMARK(BM_MeasurementTable)->Apply(Aggregated);
BENCHMARK(BM_MeasurementTable_Toggling)->Apply(Aggregated);
BENCHMARK(BM_MeasurementTable_Random)->Apply(Aggregated);
BENCHMARK(BM_OverviewFirstPicture_LongWide)->Apply(Aggregated)->Unit(benchmark::kMillisecond)->Iterations(3);
// Fixed counts where set-up between the timed steps is left out of the timing.
BENCHMARK(BM_ZoomToFit)->Arg(SAMPLE_COUNT)->Arg(10'000'000)->Apply(Aggregated)->Iterations(200);
BENCHMARK(BM_Summary_Long)->Arg(10'000'000)->Apply(Aggregated);
BENCHMARK(BM_PatternSearch)->Arg(SAMPLE_COUNT)->Arg(10'000'000)->Apply(Aggregated);
BENCHMARK(BM_PatternSearch_16Channels)->Arg(10'000'000)->Apply(Aggregated);
BENCHMARK(BM_MeasurementTable_16Channels)->Arg(10'000'000)->Apply(Aggregated);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

// What the host adds to the USB time of one read-back ("回传数据"): 164 chunk requests and
// REQ_READ_DONE, with the progress bar set and painted before every chunk. The analyzer is
// the emulated one on the in-process bus, which answers at once, so the figures hold only
// host work (plus the analyzer model's, measured on its own for subtraction).
#include <benchmark/benchmark.h>

#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>
#include <array>
#include <memory>

#include "WindowBench.h"
#include "TavrelApplication.h"

namespace {

// Takes a capture, so that the read-backs carry real signals.
void Capture(AnalyzerRig& rig, CaptureCommands& capture)
{
    capture.Start();
    rig.clock.Advance(1'000'000);
}

void ReportPerReadBack(benchmark::State& st, const AnalyzerRig& rig, std::size_t requestsBefore)
{
    st.counters["requests"] = benchmark::Counter(static_cast<double>(rig.analyzer.RequestCount() - requestsBefore),
                                                 benchmark::Counter::kAvgIterations);
}

// The real window: "回传数据" with the progress bar painted at every chunk. With the
// argument 1 the bar is drawn in Qt's classic "Windows" style instead of the application's
// style, to show what the bar's look costs.
void BM_ReadBackWindow(benchmark::State& st)
{
    AnalyzerRig rig;
    std::unique_ptr<QStyle> classic;  // outlives the window that uses it
    ScreenModel screen;
    TForm1 form(screen, &rig.usb, &rig.clock);
    if (st.range(0) == 1 && Controls(form).ProgressBar1->style()->name() != QStringLiteral("windows")) {
        classic.reset(QStyleFactory::create(QStringLiteral("Windows")));
        Controls(form).ProgressBar1->setStyle(classic.get());
    }
    ShowAndSettle(form);
    form.Button2Click();
    if (!form.Logic().device.Connected()) {
        st.SkipWithError("the window did not connect to the emulated analyzer");
        return;
    }
    Capture(rig, form.Logic().capture);
    PaintCounter paints(Controls(form).ProgressBar1);
    const std::size_t requestsBefore = rig.analyzer.RequestCount();

    for (auto _ : st) {
        form.Button3Click();
        st.PauseTiming();
        rig.analyzer.ClearRequests();
        QCoreApplication::processEvents();
        st.ResumeTiming();
    }
    ReportPerReadBack(st, rig, requestsBefore);
    st.counters["progress_paints"] =
        benchmark::Counter(static_cast<double>(paints.Count()), benchmark::Counter::kAvgIterations);
    if (Controls(form).ProgressBar1->value() != SAMPLE_COUNT || form.Logic().screen.Picture() != rig.analyzer.Memory())
        st.SkipWithError("the read-back did not deliver the capture");
}

// The same read-back logic with no toolkit behind the window operations.
void BM_ReadBackLogic(benchmark::State& st)
{
    AnalyzerRig rig;
    InertWindow window;
    FormLogic logic(window, rig.usb, rig.clock);
    logic.device.Connect();
    if (!logic.device.Connected()) {
        st.SkipWithError("the logic did not connect to the emulated analyzer");
        return;
    }
    Capture(rig, logic.capture);
    const std::size_t requestsBefore = rig.analyzer.RequestCount();

    for (auto _ : st) {
        logic.capture.ReadBack();
        rig.analyzer.ClearRequests();
        benchmark::ClobberMemory();
    }
    ReportPerReadBack(st, rig, requestsBefore);
}

// The analyzer model and the in-process bus alone: the same 165 transfers, no host logic.
// This is the "USB time" of the in-process runs, to be taken off the two above.
void BM_AnalyzerAlone(benchmark::State& st)
{
    AnalyzerRig rig;
    rig.usb.FindBusses();
    rig.usb.FindDevices();
    usb_dev_handle* handle = rig.usb.Open(rig.usb.GetBusses()->devices);
    SampleArray buffer{};
    std::array<char, READ_DONE_LENGTH> done{};
    const int requestType = RequestType(DIR_IN);
    rig.usb.ControlMsg(handle, requestType, REQ_START, 0, 0, done.data(), READ_DONE_LENGTH, USB_TIMEOUT_MS);
    rig.clock.Advance(1'000'000);
    const std::size_t requestsBefore = rig.analyzer.RequestCount();
    int counter = 0;

    for (auto _ : st) {
        for (int offset = 0; offset < SAMPLE_COUNT; offset += READ_CHUNK_SIZE) {
            const int length = std::min(READ_CHUNK_SIZE, SAMPLE_COUNT - offset);
            counter = (counter + 1) & 0xFF;
            rig.usb.ControlMsg(handle, requestType, REQ_READ_CHUNK, counter, 0,
                               reinterpret_cast<char*>(buffer.data() + offset), length, USB_TIMEOUT_MS);
        }
        rig.usb.ControlMsg(handle, requestType, REQ_READ_DONE, counter, 0, done.data(), READ_DONE_LENGTH,
                           USB_TIMEOUT_MS);
        rig.analyzer.ClearRequests();
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    ReportPerReadBack(st, rig, requestsBefore);
}

constexpr int REPETITIONS = 7;
// A fixed count: the events handled between read-backs are left out of the timing.
constexpr int READ_BACKS = 20;

BENCHMARK(BM_ReadBackWindow)
    ->ArgName("classic_bar")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(READ_BACKS)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadBackLogic)->Unit(benchmark::kMillisecond)->Iterations(READ_BACKS)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_AnalyzerAlone)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

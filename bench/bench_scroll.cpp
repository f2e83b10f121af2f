// How fast the view follows the scroll thumb: the real window at zoom 1 with every channel
// toggling at every sample, moved through 500 consecutive scroll positions. Each position
// raises the scroll bar's change event (a full redraw) and is then painted to the screen
// before the next one, as when the thumb is dragged slowly enough for every step to show.
// The figure to read is the median step (step_ms): the sum of 500 steps on a shared machine
// also holds every time another process took the core.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "WindowBench.h"
#include "app/TavrelApplication.h"
#include "app/WaveformImage.h"

namespace {

constexpr int POSITIONS = 500;

// The window at zoom 1 over the worst-case capture, redrawn once so that the scroll bar's
// maximum belongs to zoom 1.
struct ScrollRig {
    AnalyzerRig rig;
    TForm1 form{&rig.usb, &rig.clock};
    int position = 0;
    int direction = 1;

    ScrollRig()
    {
        FillToggling(form.Logic().state.SampleBuffer);
        form.TrackBar1->setValue(1);
        ShowAndSettle(form);
        form.Button7Click();
        QCoreApplication::processEvents();
    }

    // The next position, one step from the last; turns round at either end.
    int Step()
    {
        if (position + direction > form.ScrollBar1->maximum() || position + direction < 0)
            direction = -direction;
        position += direction;
        return position;
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Every position redrawn and painted: the time the operator waits for 500 steps of the thumb.
// Each step is also timed on its own; step_ms and step_cpu_ms are the medians over the 500.
void BM_Scroll500Painted(benchmark::State& st)
{
    ScrollRig s;
    PaintCounter imagePaints(s.form.Image1);
    std::vector<std::unique_ptr<PaintCounter>> notePaints;
    for (QLineEdit* note : s.form.Edit)
        notePaints.push_back(std::make_unique<PaintCounter>(note));
    std::vector<double> stepMs, stepCpuMs;
    stepMs.reserve(POSITIONS);
    stepCpuMs.reserve(POSITIONS);
    double medianMs = 0, medianCpuMs = 0;
    for (auto _ : st) {
        stepMs.clear();
        stepCpuMs.clear();
        for (int i = 0; i < POSITIONS; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ProcessCpuMs();
            s.form.ScrollBar1->setValue(s.Step());
            QCoreApplication::processEvents();
            stepCpuMs.push_back(ProcessCpuMs() - cpuStart);
            stepMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        medianMs = Median(stepMs);
        medianCpuMs = Median(stepCpuMs);
    }
    st.counters["step_ms"] = medianMs;
    st.counters["step_cpu_ms"] = medianCpuMs;
    st.counters["image_paints_per_position"] = benchmark::Counter(
        static_cast<double>(imagePaints.Count()) / POSITIONS, benchmark::Counter::kAvgIterations);
    long notes = 0;
    for (const auto& counter : notePaints)
        notes += counter->Count();
    st.counters["note_paints_per_position"] =
        benchmark::Counter(static_cast<double>(notes) / POSITIONS, benchmark::Counter::kAvgIterations);
}

// The same 500 redraws with the screen painted once at the end: the redraws' own share.
void BM_Scroll500RedrawOnly(benchmark::State& st)
{
    ScrollRig s;
    for (auto _ : st) {
        for (int i = 0; i < POSITIONS; ++i)
            s.form.ScrollBar1->setValue(s.Step());
        QCoreApplication::processEvents();
    }
}

constexpr int REPETITIONS = 7;

BENCHMARK(BM_Scroll500Painted)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_Scroll500RedrawOnly)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

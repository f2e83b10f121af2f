// How fast the view follows the scroll thumb: the real window at zoom 1 with every channel
// toggling at every sample, moved through 500 consecutive scroll positions. Each position
// raises the scroll bar's change event (a full redraw) and is then painted to the screen
// before the next one, as when the thumb is dragged slowly enough for every step to show.
#include <benchmark/benchmark.h>

#include <QScrollBar>
#include <QSlider>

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

// Every position redrawn and painted: the time the operator waits for 500 steps of the thumb.
void BM_Scroll500Painted(benchmark::State& st)
{
    ScrollRig s;
    PaintCounter imagePaints(s.form.Image1);
    for (auto _ : st) {
        for (int i = 0; i < POSITIONS; ++i) {
            s.form.ScrollBar1->setValue(s.Step());
            QCoreApplication::processEvents();
        }
    }
    st.counters["image_paints_per_position"] = benchmark::Counter(
        static_cast<double>(imagePaints.Count()) / POSITIONS, benchmark::Counter::kAvgIterations);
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

// How fast the view follows the scroll thumb: the real window at zoom 1 with every channel
// toggling at every sample, moved through 500 consecutive scroll positions. Each position
// raises the scroll bar's change event (a full redraw) and is then painted to the screen
// before the next one, as when the thumb is dragged slowly enough for every step to show.
// The figure to read is the median step (step_ms): the sum of 500 steps on a shared machine
// also holds every time another process took the core.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "WindowBench.h"
#include "TavrelApplication.h"
#include "WaveformImage.h"
#include "support/ScreenSamples.h"

namespace {

constexpr int POSITIONS = 500;

// The window at zoom 1 over the worst-case capture, redrawn once so that the scroll bar's
// maximum belongs to zoom 1.
struct ScrollRig {
    AnalyzerRig rig;
    ScreenModel screen;
    TForm1 form{screen, &rig.usb, &rig.clock};
    // Found once: finding the controls by name at every step would add its own time to the step.
    const MainControls controls{form};
    int position = 0;
    int direction = 1;

    ScrollRig()
    {
        SampleArray samples{};
        FillToggling(samples);
        PutSamples(form.Logic().screen, samples);
        controls.TrackBar1->setValue(1);
        ShowAndSettle(form);
        form.Button7Click();
        QCoreApplication::processEvents();
    }

    // The next position, one step from the last; turns round at either end.
    int Step()
    {
        if (position + direction > controls.ScrollBar1->maximum() || position + direction < 0)
            direction = -direction;
        position += direction;
        return position;
    }

    // The thumb moved to the next position: the scroll bar's change event redraws.
    void Move() { controls.ScrollBar1->setValue(Step()); }
};

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Every scroll case reports the same counters: the window and the bare windows take turns in
// one run, and a run's table has one set of columns.
void ReportSteps(benchmark::State& st, double medianMs, double medianCpuMs, long picturePaints, long notePaints)
{
    st.counters["step_ms"] = medianMs;
    st.counters["step_cpu_ms"] = medianCpuMs;
    st.counters["image_paints_per_position"] = benchmark::Counter(
        static_cast<double>(picturePaints) / POSITIONS, benchmark::Counter::kAvgIterations);
    st.counters["note_paints_per_position"] =
        benchmark::Counter(static_cast<double>(notePaints) / POSITIONS, benchmark::Counter::kAvgIterations);
}

// One step shown and painted, timed on the wall clock and in processor time.
template <typename ShowStep>
void TimeStep(ShowStep&& show, std::vector<double>& stepMs, std::vector<double>& stepCpuMs)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuMs();
    show();
    QCoreApplication::processEvents();
    stepCpuMs.push_back(ProcessCpuMs() - cpuStart);
    stepMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

// Every position redrawn and painted: the time the operator waits for 500 steps of the thumb.
// Each step is also timed on its own; step_ms and step_cpu_ms are the medians over the 500.
void BM_Scroll500Painted(benchmark::State& st)
{
    ScrollRig s;
    PaintCounter imagePaints(s.controls.Image1);
    std::vector<std::unique_ptr<PaintCounter>> notePaints;
    for (QLineEdit* note : s.controls.Edit)
        notePaints.push_back(std::make_unique<PaintCounter>(note));
    std::vector<double> stepMs, stepCpuMs;
    stepMs.reserve(POSITIONS);
    stepCpuMs.reserve(POSITIONS);
    double medianMs = 0, medianCpuMs = 0;
    for (auto _ : st) {
        stepMs.clear();
        stepCpuMs.clear();
        for (int i = 0; i < POSITIONS; ++i)
            TimeStep([&] { s.Move(); }, stepMs, stepCpuMs);
        medianMs = Median(stepMs);
        medianCpuMs = Median(stepCpuMs);
    }
    long notes = 0;
    for (const auto& counter : notePaints)
        notes += counter->Count();
    ReportSteps(st, medianMs, medianCpuMs, imagePaints.Count(), notes);
}

// A bare Qt window with what a scroll step must show at the least: a plain picture of the same
// size (WindowRig.h), cleared at every step, and two plain labels given the texts the real window
// shows at the same 500 positions, in the same places and font.
class BareScrollWindow {
public:
    BareScrollWindow()
    {
        // The label texts of 500 positions of the real window.
        ScrollRig s;
        for (int i = 0; i < POSITIONS; ++i) {
            s.Move();
            texts_.emplace_back(s.controls.Label7->text(), s.controls.Label8->text());
        }
        window_.resize(s.form.size());
        picture_ = new PlainPicture(&window_, s.controls.Image1->size());
        picture_->setGeometry(s.controls.Image1->geometry());
        label7_ = new QLabel(&window_);
        label8_ = new QLabel(&window_);
        label7_->setGeometry(s.controls.Label7->geometry());
        label8_->setGeometry(s.controls.Label8->geometry());
        label7_->setFont(s.controls.Label7->font());
        label8_->setFont(s.controls.Label8->font());
    }

    QWidget& Window() { return window_; }
    PlainPicture& Picture() { return *picture_; }

    // What the window shows at the given one of the 500 positions.
    void Show(int position, bool wholePicture)
    {
        picture_->Clear(wholePicture);
        label7_->setText(texts_[position].first);
        label8_->setText(texts_[position].second);
    }

private:
    std::vector<std::pair<QString, QString>> texts_;
    QWidget window_;
    PlainPicture* picture_;
    QLabel* label7_;
    QLabel* label8_;
};

void RunBareScroll(benchmark::State& st, bool wholePicture)
{
    BareScrollWindow bare;
    ShowAndSettle(bare.Window());
    PaintCounter picturePaints(&bare.Picture());
    std::vector<double> stepMs, stepCpuMs;
    stepMs.reserve(POSITIONS);
    stepCpuMs.reserve(POSITIONS);
    double medianMs = 0, medianCpuMs = 0;
    for (auto _ : st) {
        stepMs.clear();
        stepCpuMs.clear();
        for (int i = 0; i < POSITIONS; ++i)
            TimeStep([&] { bare.Show(i, wholePicture); }, stepMs, stepCpuMs);
        medianMs = Median(stepMs);
        medianCpuMs = Median(stepCpuMs);
    }
    // The bare window has no note fields.
    ReportSteps(st, medianMs, medianCpuMs, picturePaints.Count(), 0);
}

void BM_BareScroll500Painted(benchmark::State& st) { RunBareScroll(st, true); }

// The same bare window repainting only one column of its picture at each step, as a step that
// moved the picture on the X server and uploaded only the uncovered strip would: how much of a
// bare step is the picture's upload, and how much every step costs whatever it shows.
void BM_BareStrip500Painted(benchmark::State& st) { RunBareScroll(st, false); }

// The window and the bare window on one screen, side by side, taking turns every few positions:
// both steps are measured on the same machine and X server at nearly the same moment, so their
// ratio holds while the machine's speed drifts (it moves by 10-20 % between runs minutes apart).
void BM_ScrollBesideBare(benchmark::State& st)
{
    constexpr int TURN = 10;
    BareScrollWindow bare;
    ScrollRig s;
    s.form.move(0, 0);
    bare.Window().move(s.form.frameGeometry().right() + 20, 0);
    ShowAndSettle(bare.Window());
    QCoreApplication::processEvents();
    std::vector<double> stepMs, stepCpuMs, bareMs, bareCpuMs;
    double median = 0, bareMedian = 0, medianCpu = 0, bareMedianCpu = 0;
    for (auto _ : st) {
        for (auto* v : {&stepMs, &stepCpuMs, &bareMs, &bareCpuMs})
            v->clear();
        for (int first = 0; first < POSITIONS; first += TURN) {
            for (int i = first; i < first + TURN; ++i)
                TimeStep([&] { s.Move(); }, stepMs, stepCpuMs);
            for (int i = first; i < first + TURN; ++i)
                TimeStep([&] { bare.Show(i, true); }, bareMs, bareCpuMs);
        }
        median = Median(stepMs);
        bareMedian = Median(bareMs);
        medianCpu = Median(stepCpuMs);
        bareMedianCpu = Median(bareCpuMs);
    }
    st.counters["step_ms"] = median;
    st.counters["bare_step_ms"] = bareMedian;
    st.counters["step_cpu_ms"] = medianCpu;
    st.counters["bare_step_cpu_ms"] = bareMedianCpu;
}

// The same 500 redraws with the screen painted once at the end: the redraws' own share.
void BM_Scroll500RedrawOnly(benchmark::State& st)
{
    ScrollRig s;
    for (auto _ : st) {
        for (int i = 0; i < POSITIONS; ++i)
            s.Move();
        QCoreApplication::processEvents();
    }
}

constexpr int REPETITIONS = 7;

BENCHMARK(BM_Scroll500Painted)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareScroll500Painted)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareStrip500Painted)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScrollBesideBare)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_Scroll500RedrawOnly)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

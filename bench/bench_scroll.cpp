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

namespace {

constexpr int POSITIONS = 500;

// The window at zoom 1 over the worst-case capture, redrawn once so that the scroll bar's
// maximum belongs to zoom 1.
struct ScrollRig {
    AnalyzerRig rig;
    ScreenModel screen;
    TForm1 form{screen, &rig.usb, &rig.clock};
    int position = 0;
    int direction = 1;

    ScrollRig()
    {
        FillToggling(form.Logic().screen.SampleBuffer);
        Controls(form).TrackBar1->setValue(1);
        ShowAndSettle(form);
        form.Button7Click();
        QCoreApplication::processEvents();
    }

    // The next position, one step from the last; turns round at either end.
    int Step()
    {
        if (position + direction > Controls(form).ScrollBar1->maximum() || position + direction < 0)
            direction = -direction;
        position += direction;
        return position;
    }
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

// Every position redrawn and painted: the time the operator waits for 500 steps of the thumb.
// Each step is also timed on its own; step_ms and step_cpu_ms are the medians over the 500.
void BM_Scroll500Painted(benchmark::State& st)
{
    ScrollRig s;
    PaintCounter imagePaints(Controls(s.form).Image1);
    std::vector<std::unique_ptr<PaintCounter>> notePaints;
    for (QLineEdit* note : Controls(s.form).Edit)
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
            Controls(s.form).ScrollBar1->setValue(s.Step());
            QCoreApplication::processEvents();
            stepCpuMs.push_back(ProcessCpuMs() - cpuStart);
            stepMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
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
void RunBareScroll(benchmark::State& st, bool wholePicture)
{
    // The label texts of 500 positions of the real window.
    std::vector<std::pair<QString, QString>> texts;
    QRect pictureAt, label7At, label8At;
    QSize windowSize;
    QFont font;
    {
        ScrollRig s;
        for (int i = 0; i < POSITIONS; ++i) {
            Controls(s.form).ScrollBar1->setValue(s.Step());
            texts.emplace_back(Controls(s.form).Label7->text(), Controls(s.form).Label8->text());
        }
        pictureAt = Controls(s.form).Image1->geometry();
        label7At = Controls(s.form).Label7->geometry();
        label8At = Controls(s.form).Label8->geometry();
        windowSize = s.form.size();
        font = Controls(s.form).Label7->font();
    }
    QWidget window;
    window.resize(windowSize);
    auto* picture = new PlainPicture(&window, pictureAt.size());
    picture->setGeometry(pictureAt);
    auto* label7 = new QLabel(&window);
    auto* label8 = new QLabel(&window);
    label7->setGeometry(label7At);
    label8->setGeometry(label8At);
    label7->setFont(font);
    label8->setFont(font);
    ShowAndSettle(window);
    PaintCounter picturePaints(picture);
    std::vector<double> stepMs, stepCpuMs;
    stepMs.reserve(POSITIONS);
    stepCpuMs.reserve(POSITIONS);
    double medianMs = 0, medianCpuMs = 0;
    for (auto _ : st) {
        stepMs.clear();
        stepCpuMs.clear();
        for (const auto& [text7, text8] : texts) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ProcessCpuMs();
            picture->Clear(wholePicture);
            label7->setText(text7);
            label8->setText(text8);
            QCoreApplication::processEvents();
            stepCpuMs.push_back(ProcessCpuMs() - cpuStart);
            stepMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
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

// The same 500 redraws with the screen painted once at the end: the redraws' own share.
void BM_Scroll500RedrawOnly(benchmark::State& st)
{
    ScrollRig s;
    for (auto _ : st) {
        for (int i = 0; i < POSITIONS; ++i)
            Controls(s.form).ScrollBar1->setValue(s.Step());
        QCoreApplication::processEvents();
    }
}

constexpr int REPETITIONS = 7;

BENCHMARK(BM_Scroll500Painted)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareScroll500Painted)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareStrip500Painted)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_Scroll500RedrawOnly)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

// Capture files of the worst case (every channel toggling at every sample): saving a .sr,
// exporting VCD and opening a .sr, next to one ShowData; and what the automatic history
// save adds to a read-back ("回传数据") in the real window. Targets: each file operation
// ≤ 5 ms; the history save ≤ 5 % of a read-back's host cost.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "WindowBench.h"
#include "CaptureFilesMenu.h"
#include "ImageCanvas.h"
#include "CaptureFileCommands.h"
#include "CaptureFiles.h"
#include "WaveformView.h"

namespace {

LogicData WorstCase()
{
    SampleArray samples{};
    FillToggling(samples);
    LogicData c = ReadBackData(samples, DefaultChannelNames(), SamplingSetting{0.66, TimeBase{1, 3}});
    c.readBackAt = std::chrono::system_clock::now();
    return c;
}

// A scratch folder for the files of one benchmark: in memory (/dev/shm) where there is one, so that
// the figures are the program's own work and not the flush time of whatever disk the machine has.
QString ScratchTemplate()
{
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/tavrel-bench-XXXXXX");
}
struct Scratch {
    QTemporaryDir dir{ScratchTemplate()};
    std::string operator/(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
};

void BM_SaveSession(benchmark::State& st)
{
    const LogicData c = WorstCase();
    Scratch scratch;
    const std::string path = scratch / "c.sr";
    for (auto _ : st)
        if (!SaveLogicData(c, path, CaptureFormat::SigrokSession).Ok())
            st.SkipWithError("save failed");
    st.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_ExportVcd(benchmark::State& st)
{
    const LogicData c = WorstCase();
    Scratch scratch;
    const std::string path = scratch / "c.vcd";
    for (auto _ : st)
        if (!SaveLogicData(c, path, CaptureFormat::Vcd).Ok())
            st.SkipWithError("export failed");
    st.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_OpenSession(benchmark::State& st)
{
    Scratch scratch;
    const std::string path = scratch / "c.sr";
    SaveLogicData(WorstCase(), path, CaptureFormat::SigrokSession);
    for (auto _ : st) {
        LogicOpenResult r = OpenLogicData(path);
        if (!r.data) {
            st.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(r.data->units.data());
    }
}

// One redraw of the same capture at the default zoom, for scale.
void BM_ShowDataForScale(benchmark::State& st)
{
    ImageCanvas picture(500, 273);
    InertWindow window;
    window.picture = &picture;
    ViewParts state;
    state.screen.ShowRecording(std::make_shared<const LogicData>(WorstCase()));
    WaveformView view(window, state.screen, state.setting, state.marker);
    for (auto _ : st) {
        view.Redraw();
        benchmark::DoNotOptimize(picture.Picture().constBits());
    }
}

// The history save alone, into a folder that already holds the 100 files it keeps.
void BM_HistoryKeep(benchmark::State& st)
{
    Scratch scratch;
    CaptureHistory history(scratch / "history");
    LogicData c = WorstCase();
    auto at = std::chrono::system_clock::now();
    for (int i = 0; i < CaptureHistory::KEEP; ++i) {
        c.readBackAt = at += std::chrono::seconds(1);
        history.Keep(c);
    }
    for (auto _ : st) {
        c.readBackAt = at += std::chrono::seconds(1);
        if (!history.Keep(c).Ok())
            st.SkipWithError("history save failed");
    }
}

// The real window, connected to the analyzer on the in-process bus and with a capture taken, its
// history kept in a scratch folder.
struct CapturingWindow {
    // Set before the window is made: it finds its history folder when it starts.
    struct HistoryFolder {
        Scratch scratch;
        HistoryFolder() { qputenv("XDG_DATA_HOME", QByteArray::fromStdString(scratch / "data")); }
    } history;
    AnalyzerRig rig;
    ScreenModel screen;
    TForm1 form{screen, &rig.usb, &rig.clock};

    CapturingWindow()
    {
        ShowAndSettle(form);
        form.Button2Click();
        form.Button1Click();
        rig.clock.Advance(1'000'000);
    }
};

// "回传数据" in the real window, with and without the history save, alternating in one window:
// with_ms and without_ms are the medians of 200 read-backs each; the difference is what the save
// adds to the read-back. Between two read-backs, outside the timing, both write the same history
// file on the same worker (with: the one the read-back asked for; without: the same capture handed
// over afterwards), so that both start with the caches the write leaves behind and only the
// read-back's own part of the save is measured.
void BM_ReadBackWindowHistory(benchmark::State& st)
{
    constexpr int PAIRS = 200;
    CapturingWindow w;
    TForm1& form = w.form;
    CaptureFilesMenu& files = form.FilesMenu();
    const auto handOver = files.Commands().runInBackground;
    CaptureFileCommands::Task keepRequested;
    const auto holdBack = [&](CaptureFileCommands::Task task) { keepRequested = std::move(task); };
    std::vector<double> withMs, withoutMs;
    for (auto _ : st) {
        withMs.clear();
        withoutMs.clear();
        for (int i = 0; i < 2 * PAIRS; ++i) {
            const bool withHistory = i % 2 == 1;
            files.Commands().runInBackground = withHistory ? handOver : holdBack;
            const auto start = std::chrono::steady_clock::now();
            form.Button3Click();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            (withHistory ? withMs : withoutMs).push_back(ms);
            if (!withHistory)
                handOver(std::move(keepRequested));  // the same write, asked for now
            files.WaitForHistory();
            w.rig.analyzer.ClearRequests();
            QCoreApplication::processEvents();
        }
    }
    st.counters["with_ms"] = Median(withMs);
    st.counters["without_ms"] = Median(withoutMs);
    if (files.Commands().Recent().empty())
        st.SkipWithError("the history got nothing");
}

// What the history costs the window's thread once the read-back is on the screen: the copy of
// the capture and handing it to the worker. The write itself is waited for outside the timing.
void BM_HistoryHandOver(benchmark::State& st)
{
    CapturingWindow w;
    w.form.Button3Click();
    CaptureFilesMenu& files = w.form.FilesMenu();
    files.WaitForHistory();
    for (auto _ : st) {
        files.KeepReadBack();
        files.StartHistoryWrites();
        st.PauseTiming();
        files.WaitForHistory();
        st.ResumeTiming();
    }
}

constexpr int REPETITIONS = 7;

BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportVcd)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenSession)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShowDataForScale)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryKeep)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
// A fixed count: the write waited for outside the timing takes thousands of times the timed
// hand-over, so an iteration count chosen from the timed part alone would run without end.
BENCHMARK(BM_HistoryHandOver)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadBackWindowHistory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

// One read-back ("回传数据") through the real libusb 0.1, against the emulated analyzer that
// tavrel-emulator serves through umockdev; run it as
//   tavrel-emulator -- bench_readback_libusb
// The same 165 control transfers are also sent bare, with nothing of the host around them:
// the difference between the two is what the host adds to the USB time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>
#include <array>
#include <chrono>
#include <thread>

#include "WindowBench.h"
#include "TavrelApplication.h"

namespace {

// The window of the program as it runs: real libusb, steady clock. Connected and with one
// capture taken before the first benchmark.
TForm1* form = nullptr;

bool Connected() { return form != nullptr && form->Logic().device.Connected(); }

// Whether libusb sees the analyzer; asked before "连接" so that a missing one does not
// stop the run in the modal "硬件未连接" box.
bool AnalyzerAttached()
{
    usb_init();
    usb_find_busses();
    usb_find_devices();
    for (usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev != nullptr; dev = dev->next)
            if (dev->descriptor.idVendor == ANALYZER_VID && dev->descriptor.idProduct == ANALYZER_PID)
                return true;
    return false;
}

// "回传数据" in the window. With the argument 1 the progress bar is drawn in Qt's classic
// "Windows" style instead of the application's style, to show what the bar's look costs.
void BM_ReadBackWindow(benchmark::State& st)
{
    if (!Connected()) {
        st.SkipWithError("no analyzer on the bus: run under tavrel-emulator");
        return;
    }
    static QStyle* const classic = QStyleFactory::create(QStringLiteral("Windows"));
    QStyle* const own = Controls(*form).ProgressBar1->style();
    if (st.range(0) == 1)
        Controls(*form).ProgressBar1->setStyle(classic);
    PaintCounter paints(Controls(*form).ProgressBar1);
    for (auto _ : st) {
        form->Button3Click();
        st.PauseTiming();
        QCoreApplication::processEvents();
        st.ResumeTiming();
    }
    st.counters["progress_paints"] =
        benchmark::Counter(static_cast<double>(paints.Count()), benchmark::Counter::kAvgIterations);
    if (st.range(0) == 1)
        Controls(*form).ProgressBar1->setStyle(own == QApplication::style() ? nullptr : own);
}

// The USB time alone: the read-back's 164 chunk requests and REQ_READ_DONE, sent straight
// through usb_control_msg on the window's own handle into a plain buffer.
void BM_BareTransfers(benchmark::State& st)
{
    if (!Connected()) {
        st.SkipWithError("no analyzer on the bus: run under tavrel-emulator");
        return;
    }
    usb_dev_handle* handle = form->Logic().device.Session().Handle();
    const int requestType = RequestType(DIR_IN);
    SampleArray buffer{};
    std::array<char, READ_DONE_LENGTH> done{};
    int counter = 0;
    long failed = 0;
    for (auto _ : st) {
        for (int offset = 0; offset < SAMPLE_COUNT; offset += READ_CHUNK_SIZE) {
            const int length = std::min(READ_CHUNK_SIZE, SAMPLE_COUNT - offset);
            counter = (counter + 1) & 0xFF;
            if (usb_control_msg(handle, requestType, REQ_READ_CHUNK, counter, 0,
                                reinterpret_cast<char*>(buffer.data() + offset), length, USB_TIMEOUT_MS) != length)
                ++failed;
        }
        usb_control_msg(handle, requestType, REQ_READ_DONE, counter, 0, done.data(), READ_DONE_LENGTH,
                        USB_TIMEOUT_MS);
        benchmark::DoNotOptimize(buffer.data());
    }
    if (failed > 0)
        st.SkipWithError("some transfers failed");
    // Same counters as the window's runs: the order of runs is shuffled and the CSV report
    // takes its columns from the first.
    st.counters["progress_paints"] = 0;
}

constexpr int REPETITIONS = 9;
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
BENCHMARK(BM_BareTransfers)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessChosen();
    TavrelApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    ScreenModel screen;
    TForm1 window(screen);
    form = &window;
    ShowAndSettle(window);
    if (AnalyzerAttached())
        window.Button2Click();
    if (Connected()) {
        // A capture, so that the read-backs carry the analyzer's signals: the trigger wait
        // and 32768 periods of the default time base take well under half a second.
        window.Button1Click();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form = nullptr;
    return 0;
}

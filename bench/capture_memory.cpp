// One whole capture in the real window, for measuring its peak memory with /usr/bin/time -v:
// the window shown and painted, "连接" to the emulated analyzer on the in-process bus,
// "开始采样", "回传数据" of the 32768 samples, "刷新" at zoom 1, painted again, then the end.
// Runs on the platform the environment gives (Xvfb in bench/startup_memory.sh).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <cstdio>

#include "WindowRig.h"
#include "TavrelApplication.h"
#include "WaveformImage.h"

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    AnalyzerRig rig;
    ScreenModel screen;
    TForm1 form(screen, &rig.usb, &rig.clock);
    ShowAndSettle(form);

    form.Button2Click();
    if (!form.Logic().device.Connected()) {
        std::fprintf(stderr, "capture_memory: the window did not connect to the emulated analyzer\n");
        return 1;
    }
    form.Button1Click();
    // The trigger wait and 32768 periods of the default time base.
    rig.clock.Advance(1'000'000);
    form.Button3Click();
    if (form.Logic().screen.Picture() != rig.analyzer.Memory()) {
        std::fprintf(stderr, "capture_memory: the read-back did not deliver the capture\n");
        return 1;
    }

    PaintCounter paints(Controls(form).Image1);
    Controls(form).TrackBar1->setValue(1);
    form.Button7Click();
    QElapsedTimer waited;
    waited.start();
    while (paints.Count() == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (paints.Count() == 0) {
        std::fprintf(stderr, "capture_memory: the redraw was never painted\n");
        return 1;
    }

    int edges = 0;
    const SampleArray& samples = form.Logic().screen.Picture();
    for (int i = 1; i < SAMPLE_COUNT; ++i)
        edges += samples[i] != samples[i - 1];
    std::fprintf(stderr, "capture_memory: %d samples read back (%d changes), redrawn at zoom 1 and painted\n",
                 SAMPLE_COUNT, edges);
    return 0;
}

// window_capture: the real main window, offscreen, makes one capture through the real libusb
// from the analyzer that tavrel-emulator serves, and shows it: connect, 0.66 us, start, status
// until idle, read-back, redraw, marker, zoom and scroll, glitch filter, redraw; then the
// window is destroyed. Small on purpose: it is the program the memory check runs under
// valgrind (scripts/memcheck.sh), and a test of its own under the emulator.
//
//   tavrel-emulator -- window_capture        (QT_QPA_PLATFORM=offscreen)
// Exit code 0 when the capture arrived whole and the operator saw what was expected.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "CaptureCommands.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "WaveformImage.h"
#include "EmulatedAnalyzer.h"
#include "support/ModalCatcher.h"
#include "support/ScreenSamples.h"

namespace {

int failures = 0;

void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

std::string LastLogLine(const TForm1& form)
{
    const QStringList lines = Controls(form).Memo1->toPlainText().split('\n');
    return lines.isEmpty() ? std::string() : lines.back().toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    ModalCatcher catcher;
    {
        ScreenModel screen;
        TForm1 form(screen);
        form.show();
        Check(QTest::qWaitForWindowExposed(&form), "the window is shown");

        Controls(form).Button2->click();
        Check(!Controls(form).Button2->isEnabled(), "连接: the analyzer was found and opened");

        Controls(form).Button4->click();  // the entry's initial 0.66 us
        Controls(form).Button1->click();

        // Status reports until the capture is over (50 ms trigger wait, 22 ms of samples).
        const std::string idle = StatusLogLine(STATE_IDLE);
        for (int poll = 0; poll < 100 && LastLogLine(form) != idle; ++poll) {
            QTest::qWait(20);
            Controls(form).Button6->click();
        }
        Check(LastLogLine(form) == idle, "状态回报: the analyzer reports idle");

        Controls(form).Button3->click();
        const SampleArray capture = EmulatedAnalyzer::Signals(1, 3);
        Check(form.Logic().screen.Picture() == capture, "回传数据: SampleBuffer holds the whole capture");
        Check(Controls(form).ProgressBar1->maximum() == SAMPLE_COUNT && Controls(form).ProgressBar1->value() == SAMPLE_COUNT,
              "回传数据: the progress bar stands at 32768");

        Controls(form).Button7->click();
        // The marker on sample 10 of the view (zoom 5): x = 3 + 10 * 5.
        QTest::mouseMove(Controls(form).Image1, QPoint(53, 100));
        QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, Qt::NoModifier, QPoint(53, 100));
        char value[8];
        std::snprintf(value, sizeof value, "0x%02X", capture[10]);
        Check(Controls(form).Label8->text().toStdString().find(value) != std::string::npos,
              "标线: the label shows sample 10 of the capture");

        Controls(form).TrackBar1->setValue(1);
        Controls(form).ScrollBar1->setValue(SAMPLE_COUNT);  // clamped to the last page, redrawn
        Controls(form).Button7->click();
        Controls(form).Button9->click();
        Controls(form).Button7->click();
        Check(form.Logic().screen.Picture() != capture, "软件滤波: the glitches of D8 are gone");

        const std::vector<std::string> boxes = catcher.Summary();
        Check(boxes == std::vector<std::string>{"OK|OK"}, "the only message box is the time base's OK");
        for (const std::string& b : boxes)
            std::printf("  box: %s\n", b.c_str());
    }
    // The window is gone and the analyzer closed; nothing of the run is left to the event loop.
    QCoreApplication::processEvents();
    std::printf("RESULT: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}

// The read-back's progress bar as the screen shows it: painted while the read-back holds the
// window, no more often than once per display frame, and always at the last position.
#include <QElapsedTimer>
#include <algorithm>
#include <QProgressBar>
#include <QtTest>
#include <chrono>
#include <thread>
#include <vector>

#include "DisplayFramePacer.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "tests/support/AnalyzerOnBus.h"
#include "tests/support/ForwardingUsb.h"

namespace {
// The in-process analyzer, with every transfer taking real time as on the wire.
class TimedBus final : public ForwardingUsb {
public:
    TimedBus(UsbApi& inner, std::chrono::microseconds perTransfer) : ForwardingUsb(inner), perTransfer_(perTransfer) {}
    int ControlMsg(usb_dev_handle* h, int t, int r, int v, int i, char* b, int s, int to) override
    {
        if (perTransfer_.count() > 0)
            std::this_thread::sleep_for(perTransfer_);
        return ForwardingUsb::ControlMsg(h, t, r, v, i, b, s, to);
    }

private:
    std::chrono::microseconds perTransfer_;
};

// The position the bar shows at each of its paints.
class PaintedPositions final : public QObject {
public:
    explicit PaintedPositions(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    std::vector<int> positions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            positions.push_back(bar_->value());
        return false;
    }

private:
    QProgressBar* bar_;
};
}  // namespace

class ProgressBarTest : public QObject {
    Q_OBJECT

private slots:
    void paintedOncePerFrameAndAtTheEnd_data()
    {
        QTest::addColumn<int>("microsPerTransfer");
        QTest::addColumn<int>("leastPaintsBetween");
        // As on the wire: 165 transfers of a millisecond each span about ten frames.
        QTest::newRow("one frame per transfer") << 1000 << 3;
        // An analyzer that answers at once: the read-back fits in about one frame.
        QTest::newRow("instant answers") << 0 << 0;
    }

    void paintedOncePerFrameAndAtTheEnd()
    {
        QFETCH(int, microsPerTransfer);
        QFETCH(int, leastPaintsBetween);
        AnalyzerOnBus rig;
        TimedBus bus(rig.usb, std::chrono::microseconds(microsPerTransfer));
        ScreenModel screen;
        TForm1 form(screen, &bus, &rig.clock);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Button2Click();
        QVERIFY(form.Logic().device.Connected());
        form.Button1Click();
        rig.clock.Advance(1'000'000);
        QCoreApplication::processEvents();

        // Only the paints that happen while the read-back holds the window.
        PaintedPositions painted(Controls(form).ProgressBar1);
        QElapsedTimer held;
        held.start();
        form.Button3Click();
        const double heldMs = held.nsecsElapsed() / 1e6;
        const std::vector<int> shown = painted.positions;

        QVERIFY2(!shown.empty(), "the bar was not painted during the read-back");
        QCOMPARE(shown.back(), SAMPLE_COUNT);
        const auto between = std::count_if(shown.begin(), shown.end(), [](int v) { return v > 0 && v < SAMPLE_COUNT; });
        QVERIFY2(between >= leastPaintsBetween,
                 qPrintable(QStringLiteral("%1 paints between start and end in %2 ms").arg(between).arg(heldMs)));
        // At most one paint per frame, plus the last position.
        const double frames = heldMs / FrameIntervalMs(*Controls(form).ProgressBar1);
        QVERIFY2(shown.size() <= frames + 2,
                 qPrintable(QStringLiteral("%1 paints in %2 frames").arg(shown.size()).arg(frames)));
        QCOMPARE(Controls(form).ProgressBar1->value(), SAMPLE_COUNT);
        QCOMPARE(form.Logic().screen.Picture(), rig.analyzer.Memory());
    }
};

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    ProgressBarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_progress_bar.moc"

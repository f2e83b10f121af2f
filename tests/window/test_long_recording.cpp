// A recording longer and wider than the main window's view, opened in the real windows: the
// overview lays out all of it and its band chooses the main window's segment, whose labels count
// samples within the whole recording; the run log names the segment once it settles; without a
// rate the overview counts samples.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "CaptureFiles.h"
#include "OverviewCanvas.h"
#include "OverviewPicture.h"
#include "OverviewWindow.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "TavrelApplication.h"
#include "ViewNavigation.h"
#include "WindowTexts.h"
#include "support/MainControls.h"
#include "tests/support/AnalyzerOnBus.h"

namespace {

constexpr int SAMPLES = 100000;
constexpr int D1 = 0;
// D1 is high from here for PULSE samples, past the first segment; channel 12 toggles at every sample.
constexpr int PULSE_AT = 70000, PULSE = 10000;
constexpr int TOGGLING = 11;

LogicData Recording(bool withRate)
{
    LogicData data;
    data.unitSize = 2;
    data.units.resize(std::size_t{SAMPLES} * 2);
    for (int i = 0; i < SAMPLES; ++i) {
        data.units[i * 2] = i >= PULSE_AT && i < PULSE_AT + PULSE ? 1 : 0;
        data.units[i * 2 + 1] = static_cast<std::uint8_t>((i % 2) << (TOGGLING - 8));
    }
    data.channelNames = DefaultChannelNameList(16);
    data.channelNames[TOGGLING] = "TOG";
    if (withRate)
        data.sampling = SamplingSetting{1.0, std::nullopt};
    return data;
}

struct Rig {
    QTemporaryDir dir;
    AnalyzerOnBus bus;
    ScreenModel screen;
    TForm1 form{screen, &bus.usb, &bus.clock};

    explicit Rig(bool withRate = true)
    {
        AttachOverview(screen, form, *form.PictureMenu());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const std::string path = dir.filePath("long.sr").toStdString();
        QVERIFY(SaveLogicData(Recording(withRate), path, CaptureFormat::SigrokSession).Ok());
        form.OpenCaptureFile(QString::fromStdString(path));
    }
    OverviewWindow* Open()
    {
        auto* window = OverviewWindow::ShowFor(screen, form);
        return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }
    int SegmentLines() const
    {
        return static_cast<int>(Controls(form).Memo1->toPlainText().count(QString::fromUtf8("显示第 ")));
    }
};

}  // namespace

class LongRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void bandChoosesTheSegmentAndTheLabelsCountTheWhole()
    {
        Rig rig;
        QCOMPARE(rig.screen.SegmentStart(), 0);
        QCOMPARE(Controls(rig.form).Label7->text(), QString("起始位置:0  时间为:0.00us"));
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        OverviewCanvas* canvas = window->Canvas;
        // The overview lays out the whole recording, and measures over all of it.
        QCOMPARE(canvas->SampleCount(), SAMPLES);
        QCOMPARE(window->Table->item(D1, 1)->text(), QString("1"));  // the one rising edge, at 70000
        // Every channel has a row: D12 changes in every column, D11 stays low.
        const OverviewGeometry g = canvas->Geometry();
        QCOMPARE(g.RowCount(), 16);
        QImage traces(canvas->size(), QImage::Format_RGB32);
        canvas->Render(traces);
        const int at = canvas->XOfSample(20000);
        const auto middle = [&](int channel) { return (g.HighY(channel) + g.LowY(channel)) / 2; };
        QCOMPARE(traces.pixel(at, middle(TOGGLING)), CHANNEL_COLORS[TOGGLING % CHANNEL_COUNT]);
        QCOMPARE(traces.pixel(at, g.LowY(TOGGLING - 1)), CHANNEL_COLORS[(TOGGLING - 1) % CHANNEL_COUNT]);
        QVERIFY(traces.pixel(at, middle(TOGGLING - 1)) != CHANNEL_COLORS[(TOGGLING - 1) % CHANNEL_COUNT]);

        const int visible = rig.form.Logic().view.LastShown().visibleCount;
        const int x = canvas->XOfSample(60000);
        const int sample = canvas->SampleAtX(x);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(x, 5));
        const int start = StartToCentre(sample, visible, SAMPLES);
        const int segment = static_cast<int>(SegmentFor(0, start, visible, SAMPLES));
        QVERIFY(segment > 0);
        QCOMPARE(rig.screen.SegmentStart(), segment);
        QCOMPARE(Controls(rig.form).ScrollBar1->value(), start - segment);
        QCOMPARE(Controls(rig.form).Label7->text(), QString("起始位置:%1  时间为:%1.00us").arg(start));
        QVERIFY(Controls(rig.form).Label8->text().startsWith(QString("标线位置:%1 ").arg(start)));
        // The band marks the main view within the whole recording.
        QImage shown(canvas->size(), QImage::Format_RGB32);
        canvas->Render(shown);
        // (The main view's marker, at its first sample, crosses the band.)
        const auto banded = [&](int from, int to) {
            for (int bx = from; bx <= to; ++bx)
                if (QColor(shown.pixel(bx, 8)) == QColor(255, 190, 0))
                    return true;
            return false;
        };
        QVERIFY(banded(canvas->XOfSample(start), canvas->XOfSample(start + visible) + 1));
        QVERIFY(!banded(OverviewCanvas::NAME_WIDTH, canvas->XOfSample(start) - 2));

        // A drag over several segments: one run-log line, once the last one has settled.
        const int before = rig.SegmentLines();
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(x, 5));
        for (const int to : {canvas->XOfSample(5000), canvas->XOfSample(90000), canvas->XOfSample(30000)}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(to, 5), canvas->mapToGlobal(QPointF(to, 5)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(canvas->XOfSample(30000), 5));
        QCOMPARE(rig.SegmentLines(), before);
        QTRY_COMPARE(rig.SegmentLines(), before + 1);
        const int last = rig.screen.SegmentStart();
        QVERIFY(Controls(rig.form).Memo1->toPlainText().endsWith(
            QString::fromStdString(SegmentShownLine(last, last + SAMPLE_COUNT - 1, SAMPLES))));
        QTest::qWait(400);
        QCOMPARE(rig.SegmentLines(), before + 1);

        // Moving within the segment changes no segment and logs nothing.
        rig.screen.MoveMainViewInRecording(last + 10);
        QCOMPARE(rig.screen.SegmentStart(), last);
        QCOMPARE(Controls(rig.form).ScrollBar1->value(), 10);
        QTest::qWait(400);
        QCOMPARE(rig.SegmentLines(), before + 1);
    }

    void withoutARateTheOverviewCountsSamples()
    {
        Rig rig(false);
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        OverviewCanvas* canvas = window->Canvas;
        rig.screen.PlaceCursors(1000, 1250);
        QImage shown(canvas->size(), QImage::Format_RGB32);
        canvas->Render(shown);
        QCOMPARE(canvas->Ruler().unit, std::string());
        QCOMPARE(canvas->RulerTexts().value(0), QString("0"));
        int labelled = 0;
        for (const RulerTick& tick : canvas->Ruler().ticks) {
            if (!tick.major)
                continue;
            ++labelled;
            const int sample = QString::fromStdString(tick.label).toInt();
            QVERIFY2(std::abs(canvas->XOfSample(sample) - (OverviewCanvas::NAME_WIDTH + tick.x)) <= 1, tick.label.c_str());
        }
        QVERIFY(labelled >= 4);
        for (const char* want : {"A 1000 样本", "B 1250 样本", "Δ 250 样本"})
            QVERIFY2(canvas->RulerTexts().contains(QString::fromUtf8(want)), qPrintable(canvas->RulerTexts().join(" | ")));
        QCOMPARE(window->Readout->text(), QString::fromUtf8("A: 1000  B: 1250  样本数: 250"));
        // The main window times samples at the operator's period.
        rig.screen.MoveMainViewInRecording(40000);
        QCOMPARE(Controls(rig.form).Label7->text(), QString("起始位置:40000  时间为:26400.00us"));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TavrelApplication app(argc, argv);
    LongRecordingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_long_recording.moc"

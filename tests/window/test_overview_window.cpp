// The overview window "全局视图" next to the real main window: it opens from the picture's menu
// and the key F, follows the capture after a read-back and the filter, moves the main view
// through ScrollBar1 so that the main window's labels follow, and measures with its cursors.
// As a viewer: its time ruler, zoom and pan, pattern search, hidden channels, pictures, and where
// it opens.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QtTest>
#ifdef TAVREL_HAVE_SVG
#include <QSvgRenderer>
#endif

#include "ChannelMeasurements.h"
#include "ViewNavigation.h"
#include "OverviewCanvas.h"
#include "CaptureFilesMenu.h"
#include "OverviewWindow.h"
#include "PatternBar.h"
#include "PatternSearch.h"
#include "WindowPlacement.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "WaveformImage.h"
#include "tests/support/AnalyzerOnBus.h"
#include "tests/support/ModalCatcher.h"

namespace {

constexpr int D1 = 0, D2 = 1, D3 = 2, D4 = 3, D8 = 7;
constexpr double PERIOD_US = 4.0 / 6;
constexpr int COLUMN_FREQUENCY = 3, COLUMN_DUTY = 4, COLUMN_SHORTEST_HIGH = 5;

// The main window on an emulated analyzer, shown, with a capture read back at 0.66 us
// (prescaler 1, timer count 3: the analyzer samples every 4/6 us).
struct Rig {
    AnalyzerOnBus bus;
    ScreenModel screen;
    TForm1 form{screen, &bus.usb, &bus.clock};
    ModalCatcher catcher;

    Rig()
    {
        AttachOverview(screen, form, *form.PictureMenu());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    void ReadBack()
    {
        QTest::mouseClick(Controls(form).Button2, Qt::LeftButton);  // 连接
        QTest::mouseClick(Controls(form).Button4, Qt::LeftButton);  // 设置采样参数 (0.66 us)
        QTest::mouseClick(Controls(form).Button1, Qt::LeftButton);  // 开始采样
        bus.clock.Advance(1'000'000);
        QTest::mouseClick(Controls(form).Button3, Qt::LeftButton);  // 回传数据
    }

    OverviewWindow* Open()
    {
        Controls(form).ImageMenu->findChild<QAction*>("OverviewAction")->trigger();
        auto* window = form.findChild<OverviewWindow*>();
        if (window && !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }
};

QString Cell(OverviewWindow* w, int row, int column) { return w->Table->item(row, column)->text(); }

// Clicks on the overview's traces at a sample, in the row of a channel.
void ClickAt(OverviewWindow* w, int sample, int channel, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = {})
{
    OverviewCanvas* c = w->Canvas;
    const int y = c->TraceTop() + channel * c->RowHeight() + c->RowHeight() / 2;
    QTest::mouseClick(c, button, modifiers, QPoint(c->XOfSample(sample), y));
}

double Percent(const QString& text) { return text.section(' ', 0, 0).toDouble() / 100; }

}  // namespace

class OverviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensFromTheMenuAndTheKeyF()
    {
        Rig rig;
        // The picture's menu holds the files' and the decoder's actions too.
        auto* action = Controls(rig.form).ImageMenu->findChild<QAction*>("OverviewAction");
        QVERIFY(action && Controls(rig.form).ImageMenu->actions().contains(action));
        QCOMPARE(action->text(), QString("全局视图"));
        QVERIFY(rig.form.findChild<OverviewWindow*>() == nullptr);

        // Typing an f into a note field types it.
        rig.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.form));
        Controls(rig.form).Edit[0]->setFocus();
        QTest::keyClick(Controls(rig.form).Edit[0], Qt::Key_F);
        QCOMPARE(Controls(rig.form).Edit[0]->text(), QString("f"));
        QVERIFY(rig.form.findChild<OverviewWindow*>() == nullptr);

        Controls(rig.form).ScrollBar1->setFocus();
        QTest::keyClick(Controls(rig.form).ScrollBar1, Qt::Key_F);
        auto* window = rig.form.findChild<OverviewWindow*>();
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("全局视图"));
        QVERIFY(window->isWindow());
        QVERIFY(!window->isModal());
        // Opening it again brings up the same window.
        rig.Open();
        QCOMPARE(rig.form.findChildren<OverviewWindow*>().size(), 1);
        // The main window takes input while it is open.
        QTest::mouseClick(Controls(rig.form).Button7, Qt::LeftButton);
        QCOMPARE(Controls(rig.form).Label7->text(), QString("起始位置:0  时间为:0.00us"));
        for (QWidget* w : std::initializer_list<QWidget*>{window->Canvas, window->RangeBar, window->Table, window->CopyButton})
            QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
        // A label whose text changes is read as what it says; what it is for is its description.
        for (QLabel* label : {window->Readout, window->RangeLabel, window->Pattern->Status}) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
            QVERIFY(read);
            QCOMPARE(read->text(QAccessible::Name), label->text());
            QVERIFY(!read->text(QAccessible::Description).isEmpty());
        }
    }

    // "采集" (F5) in the overview takes a capture in one step through the main window's one-step
    // capture, says each step, and shows the capture whole; Esc stops it; "打开…" asks for a file.
    void capturesAndOpensFromItsToolbar()
    {
        Rig rig;
        rig.bus.analyzer.SetTriggerDelayMicros(0);
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        QStringList steps;
        connect(&rig.screen, &ScreenModel::captureStepChanged, this,
                [&] { steps << QString::fromStdString(rig.screen.CaptureStep()); });
        QTest::keyClick(window, Qt::Key_F5);
        QVERIFY(rig.form.Logic().oneStep.Running());
        QVERIFY(!window->CaptureAction->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.form.Logic().oneStep.Running(), 10000);
        QVERIFY(rig.catcher.boxes.empty());
        QCOMPARE(rig.form.Logic().screen.Picture(), rig.bus.analyzer.Memory());
        QVERIFY2(steps.size() >= 3 && steps.front().startsWith(QString::fromUtf8("已发送采样设置")) &&
                     steps.filter(QString::fromUtf8("正在回传数据")).size() >= 1,
                 qPrintable(steps.join("|")));
        QCOMPARE(window->CaptureStatus->text(), QString::fromUtf8("新的采集已显示"));
        QVERIFY(window->CaptureAction->isEnabled());
        QCOMPARE(window->Canvas->RangeFirst(), 0);
        QCOMPARE(window->Canvas->RangeCount(), SAMPLE_COUNT);

        // Esc in the overview stops a capture whose trigger never comes.
        rig.bus.analyzer.SetTriggerDelayMicros(3'600'000'000);
        window->CaptureAction->trigger();
        QVERIFY(rig.form.Logic().oneStep.Running());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!rig.form.Logic().oneStep.Running());
        QCOMPARE(window->CaptureStatus->text(), QString::fromUtf8("采集已停止"));

        int asked = 0;
        rig.form.FilesMenu().askOpenFile = [&](const QString&, const QString&, const QString&) {
            ++asked;
            return QString();
        };
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(asked, 1);
    }

    // "采集直到匹配": captures one after another until one holds the pattern bar's pattern; cursor A
    // marks its first match and the status says on which try. Without a pattern it asks for one.
    void capturesUntilThePatternAppears()
    {
        Rig rig;
        rig.bus.analyzer.SetTriggerDelayMicros(0);
        rig.bus.analyzer.SetMarkEvery(3);
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        window->CaptureUntilAction->trigger();
        QVERIFY(!rig.form.Logic().oneStep.Running());
        QVERIFY(window->CaptureStatus->text().contains(QString::fromUtf8("查找模式")));

        SamplePattern mark;
        mark.Set(5, PinCondition::Falling);  // D6 falls while D7 is low
        mark.Set(6, PinCondition::Low);
        window->Pattern->SetPattern(mark);
        window->CaptureUntilAction->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window->CaptureStatus->text().startsWith(QString::fromUtf8("第 3 次采集找到匹配")), 20000);
        QVERIFY(rig.catcher.boxes.empty());
        QCOMPARE(window->CursorA(), std::optional<int>(EmulatedAnalyzer::MARK_AT));
        QVERIFY(window->CaptureUntilAction->isEnabled());
    }

    void followsTheReadBackAndTheFilterWhileTheMainViewWaits()
    {
        Rig rig;
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        QCOMPARE(Cell(window, D1, 1), QString("0"));  // the all-zero capture at start
        // ... which it does not show as a capture.
        QCOMPARE(window->Pages->currentWidget(), window->NoCaptureLabel);
        QVERIFY(window->NoCaptureLabel->isVisible());
        QCOMPARE(window->NoCaptureLabel->text(), QString("尚无采集：请先回传数据或打开采集文件"));
        QVERIFY(!window->Table->isVisible() && !window->Canvas->isVisible());

        const QString label7 = Controls(rig.form).Label7->text();
        const QImage picture = Controls(rig.form).Image1->Canvas().Picture().copy();
        rig.ReadBack();
        // The overview shows the new capture at once; the main view waits for its own events.
        QCOMPARE(Cell(window, D1, COLUMN_FREQUENCY), QString("100.0 kHz"));
        QCOMPARE(Cell(window, D2, COLUMN_FREQUENCY), QString("10.00 kHz"));
        QCOMPARE(Cell(window, D8, COLUMN_SHORTEST_HIGH), QString("666.7 ns"));  // a glitch of one sample
        QCOMPARE(Controls(rig.form).Label7->text(), label7);
        QVERIFY(Controls(rig.form).Image1->Canvas().Picture() == picture);
        QVERIFY(window->Canvas->isVisible() && window->Table->isVisible());
        QVERIFY(!window->NoCaptureLabel->isVisible());

        // Every glitch on D8 is drawn across its row at the whole capture's zoom.
        const CaptureSummary summary(rig.form.Logic().screen.Picture());
        QImage shown(window->Canvas->size(), QImage::Format_RGB32);
        window->Canvas->Render(shown);
        const OverviewGeometry g = window->Canvas->Geometry();
        int glitches = 0;
        for (int i = 1; i + 1 < SAMPLE_COUNT; ++i) {
            if (summary.High(D8, i) == summary.High(D8, i - 1) || summary.High(D8, i - 1) != summary.High(D8, i + 1))
                continue;
            ++glitches;
            const int x = window->Canvas->XOfSample(i);
            for (int y = g.HighY(D8); y <= g.LowY(D8); ++y)
                QCOMPARE(shown.pixel(x, y), OverviewColors{}.trace[D8]);
        }
        QVERIFY(glitches >= 10);

        // "软件滤波" removes them; the overview follows, the main view still waits.
        QTest::mouseClick(Controls(rig.form).Button9, Qt::LeftButton);
        QVERIFY(Cell(window, D8, COLUMN_SHORTEST_HIGH) != QString("666.7 ns"));
        QCOMPARE(Controls(rig.form).Label7->text(), label7);
    }

    void stripClickAndDragMoveTheMainView()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        OverviewCanvas* canvas = window->Canvas;
        const int visible = rig.form.Logic().view.LastShown().visibleCount;
        QCOMPARE(visible, 100);

        const int x = OverviewCanvas::NAME_WIDTH + canvas->Columns() / 2;
        const int sample = canvas->SampleAtX(x);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(x, 5));
        const int start = StartToCentre(sample, visible, SAMPLE_COUNT);
        QCOMPARE(Controls(rig.form).ScrollBar1->value(), start);
        QCOMPARE(Controls(rig.form).Label7->text(), QString("起始位置:%1  时间为:%2us").arg(start).arg(start * 4.0 / 6, 0, 'f', 2));

        // A drag carries the main view along; the band follows it.
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(x, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(x + 40, 5), canvas->mapToGlobal(QPointF(x + 40, 5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(x + 40, 5));
        const int dragged = StartToCentre(canvas->SampleAtX(x + 40), visible, SAMPLE_COUNT);
        QCOMPARE(Controls(rig.form).ScrollBar1->value(), dragged);
        QCOMPARE(Controls(rig.form).Label7->text().section(' ', 0, 0), QString("起始位置:%1").arg(dragged));
        QImage shown(canvas->size(), QImage::Format_RGB32);
        canvas->Render(shown);
        QCOMPARE(QColor(shown.pixel(canvas->XOfSample(dragged + visible / 2), 8)), QColor(255, 190, 0));
    }

    void cursorsMeasureThePwmDutyWithinOneSample()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        const CaptureSummary summary(rig.form.Logic().screen.Picture());
        // Two rising edges of the PWM on D4, one period apart.
        const int a = *NextEdge(summary, D4, *NextEdge(summary, D4, 6000));
        const int b = *NextEdge(summary, D4, *NextEdge(summary, D4, a));
        QVERIFY(summary.High(D4, a) && summary.High(D4, b));

        // Zoomed in to one sample per column around each edge, A with the left button, B with the right.
        OverviewCanvas* canvas = window->Canvas;
        canvas->SetRange(a - 10, canvas->Columns());
        ClickAt(window, a, D4);
        canvas->SetRange(b - 10, canvas->Columns());
        ClickAt(window, b, D4, Qt::RightButton);
        QCOMPARE(window->CursorA(), std::optional<int>(a));
        QCOMPARE(window->CursorB(), std::optional<int>(b));
        QCOMPARE(window->SelectedChannel(), D4);
        QCOMPARE(window->RangeLabel->text(), QString("测量范围：光标 A–B，%1 个样本").arg(b - a));
        QVERIFY2(window->Readout->text().endsWith(QString("样本数: %1").arg(b - a)), qPrintable(window->Readout->text()));
        QVERIFY(window->Readout->text().contains("Δt = "));
        QVERIFY(window->Readout->text().contains("1/Δt = "));

        // Zoomed out, a click a few pixels off an edge snaps to it; with Shift cursor B stays where it fell.
        canvas->SetRange(0, SAMPLE_COUNT);
        const int off = a - 2 * SAMPLE_COUNT / canvas->Columns();  // the last falling edge lies far before a
        ClickAt(window, off, D4);
        QCOMPARE(window->CursorA(), std::optional<int>(a));
        ClickAt(window, off, D4, Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(window->CursorB() != std::optional<int>(a) && std::abs(*window->CursorB() - off) <= SAMPLE_COUNT / canvas->Columns() + 1);
        rig.screen.PlaceCursors(a, b);

        // The truth: the duty of the PWM cycle the edge starts (5 % to 95 % over 100 cycles).
        const std::int64_t cycle = a * 4 / 6000;
        const std::int64_t sweep = cycle % 100 < 50 ? cycle % 100 : 100 - cycle % 100;
        const double truth = (50 + 900 * sweep / 50) / 1000.0;
        QVERIFY(std::abs(Percent(Cell(window, D4, COLUMN_DUTY)) - truth) <= 1.0 / (b - a) + 0.0005);
        // Over one PWM period the square wave and the clock still read right.
        QCOMPARE(Cell(window, D1, COLUMN_FREQUENCY), QString("100.0 kHz"));

        // Shift+left moves B too.
        canvas->SetRange(a - 10, canvas->Columns());
        ClickAt(window, a + 3, D1, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(window->CursorB(), std::optional<int>(a + 3));
        QCOMPARE(window->SelectedChannel(), D1);
    }

    void edgeKeysWalkTheMainViewAlongTheSelectedChannel()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const CaptureSummary summary(rig.form.Logic().screen.Picture());
        window->SelectChannel(D2);
        QCOMPARE(window->Table->currentRow(), D2);

        // From the middle of the main view (samples 0 .. 99) to the square wave's edges, one by one.
        int at = 50;
        for (int step = 0; step < 4; ++step) {
            at = *NextEdge(summary, D2, at);
            QTest::keyClick(window, Qt::Key_N);
            QCOMPARE(Controls(rig.form).ScrollBar1->value(), StartToCentre(at, 100, SAMPLE_COUNT));
            QCOMPARE(Controls(rig.form).Label7->text().section(' ', 0, 0), QString("起始位置:%1").arg(at - 50));
        }
        at = *PreviousEdge(summary, D2, at);
        QTest::keyClick(window, Qt::Key_P);
        QCOMPARE(Controls(rig.form).ScrollBar1->value(), at - 50);
    }

    void namesFromTheNotesAndTheTableCopiesAsText()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        QTest::keyClicks(Controls(rig.form).Edit[0], "CLK");
        QCOMPARE(Cell(window, D1, 0), QString("CLK"));
        QCOMPARE(Cell(window, D2, 0), QString("D2"));

        QApplication::clipboard()->clear();
        QTest::mouseClick(window->CopyButton, Qt::LeftButton);
        const QString text = QApplication::clipboard()->text();
        QCOMPARE(text, window->TableText());
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QString("通道\t上升沿\t下降沿\t频率\t占空比\t最短高电平\t最短低电平"));
        QVERIFY(lines[1].startsWith("CLK\t"));
        QVERIFY(lines[1].contains("\t100.0 kHz\t"));
    }

    void wheelZoomsTheOverviewDownToSingleSamples()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        OverviewCanvas* canvas = window->Canvas;
        QCOMPARE(canvas->RangeCount(), SAMPLE_COUNT);
        const QPoint at(OverviewCanvas::NAME_WIDTH + canvas->Columns() / 4, 60);
        const int under = canvas->SampleAtX(at.x());
        const auto turn = [&](int delta) {
            QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(canvas, &wheel);
        };
        turn(120);
        QCOMPARE(canvas->RangeCount(), SAMPLE_COUNT / 2);
        QVERIFY(std::abs(canvas->SampleAtX(at.x()) - under) <= 2);
        for (int i = 0; i < 20; ++i)
            turn(120);
        // Down to single samples, each many columns wide.
        QCOMPARE(canvas->RangeCount(), std::max(canvas->Columns() / OverviewRange::MAX_COLUMNS_PER_SAMPLE, 1));
        QVERIFY(window->RangeBar->maximum() > 0);
        for (int i = 0; i < 20; ++i)
            turn(-120);
        QCOMPARE(canvas->RangeCount(), SAMPLE_COUNT);
        QCOMPARE(canvas->RangeFirst(), 0);
    }

    // The picture below the cursors is kept while only they move: a moved cursor leaves nothing
    // behind, and a change below it (the range, a hidden channel) is drawn at once.
    void movingCursorsRepaintOverTheKeptPicture()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        OverviewCanvas* canvas = window->Canvas;
        QImage before(canvas->size(), QImage::Format_RGB32), moved = before;
        const int traceY = canvas->TraceTop() + D2 * canvas->RowHeight() + 1;
        const auto cursorAt = [&](const QImage& picture, int sample) {
            const int x = canvas->XOfSample(sample);
            int red = 0;
            for (int y = canvas->TraceTop(); y < canvas->height(); ++y)
                red += picture.pixel(x, y) == QColor(210, 0, 0).rgb();
            return red > 10;
        };
        rig.screen.PlaceCursors(5000, 20000);
        canvas->Render(before);
        QVERIFY(cursorAt(before, 5000));
        rig.screen.PlaceCursors(9000, 20000);
        canvas->Render(moved);
        QVERIFY(!cursorAt(moved, 5000));
        QVERIFY(cursorAt(moved, 9000));
        // The flags name the cursors where they are now.
        QVERIFY2(canvas->RulerTexts().filter(QRegularExpression("^A 6(\\.0+)? ms$")).size() == 1,
                 qPrintable(canvas->RulerTexts().join(" | ")));
        // Away from the cursors the two pictures are the same.
        const int farX = canvas->XOfSample(30000);
        for (int y = 0; y < canvas->height(); ++y)
            QCOMPARE(moved.pixel(farX, y), before.pixel(farX, y));

        // Zoomed in, the traces are drawn anew: the same column shows other samples.
        QTest::keyClick(canvas, Qt::Key_Plus);
        QImage zoomed = moved;
        canvas->Render(zoomed);
        bool differs = false;
        for (int x = OverviewCanvas::NAME_WIDTH; x < canvas->width() && !differs; ++x)
            differs = zoomed.pixel(x, traceY) != moved.pixel(x, traceY) ||
                      zoomed.pixel(x, traceY + canvas->RowHeight() / 2) != moved.pixel(x, traceY + canvas->RowHeight() / 2);
        QVERIFY(differs);
        // A channel hidden: its row is drawn anew at once.
        canvas->SetShownChannels(canvas->ShownChannels() & ~std::uint64_t{1});
        QImage hidden = zoomed;
        canvas->Render(hidden);
        QVERIFY(hidden != zoomed);
    }

    void rulerReadsTheCaptureTimeAndTheCursors()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        OverviewCanvas* canvas = window->Canvas;
        QImage shown(canvas->size(), QImage::Format_RGB32);
        canvas->Render(shown);
        // The whole capture, 21.8 ms, in milliseconds from 0; each labelled tick stands on the
        // column of the sample of its time.
        QCOMPARE(canvas->Ruler().unit, std::string("ms"));
        QCOMPARE(canvas->RulerTexts().value(0), QString("0 ms"));
        int labelled = 0;
        for (const RulerTick& tick : canvas->Ruler().ticks) {
            if (!tick.major)
                continue;
            ++labelled;
            const QString label = QString::fromStdString(tick.label);
            const double us = label.section(' ', 0, 0).toDouble() * 1000;
            const int x = OverviewCanvas::NAME_WIDTH + tick.x;
            QVERIFY2(std::abs(canvas->XOfSample(static_cast<int>(std::lround(us / PERIOD_US))) - x) <= 1, qPrintable(label));
            QVERIFY2(qGray(shown.pixel(x, OverviewCanvas::STRIP_HEIGHT + OverviewCanvas::MAJOR_TICK_TOP + 2)) < 160,
                     qPrintable(label));
        }
        QVERIFY(labelled >= 4);

        // Zoomed to cursors 600 samples apart at 10 ms: milliseconds with decimals, the cursors'
        // times and their difference.
        rig.screen.PlaceCursors(15000, 15600);
        QTest::mouseClick(window->CursorsZoomButton, Qt::LeftButton);
        canvas->Render(shown);
        QVERIFY(canvas->RangeFirst() <= 15000 && canvas->RangeFirst() + canvas->RangeCount() > 15600);
        QCOMPARE(canvas->Ruler().unit, std::string("ms"));
        QVERIFY(canvas->Ruler().decimals >= 1);
        const QStringList texts = canvas->RulerTexts();
        // The flags with as many digits as tell one sample from the next.
        for (const char* want : {"A 10.0000 ms", "B 10.4000 ms", "Δ 400.0 µs"})
            QVERIFY2(texts.contains(QString::fromUtf8(want)), qPrintable(texts.join(" | ")));
        // Two cursors a sample apart at the whole capture's zoom: their flags stack, none over another,
        // and the difference stays in view.
        canvas->ZoomToFit();
        rig.screen.PlaceCursors(15000, 15001);
        canvas->Render(shown);
        const auto& boxes = canvas->CursorFlagBoxes();
        for (const QRect& box : boxes)
            QVERIFY(!box.isEmpty());
        QVERIFY(!boxes[0].intersects(boxes[1]) && !boxes[0].intersects(boxes[2]) && !boxes[1].intersects(boxes[2]));
        QVERIFY(canvas->RulerTexts().filter(QString::fromUtf8("Δ ")).size() == 1);
        rig.screen.PlaceCursors(15000, 15600);
        QTest::mouseClick(window->CursorsZoomButton, Qt::LeftButton);

        // At the same zoom from the start: microseconds.
        QTest::keyClick(canvas, Qt::Key_Home);
        canvas->Render(shown);
        QCOMPARE(canvas->Ruler().unit, std::string("µs"));
        QCOMPARE(canvas->RulerTexts().value(0), QString("0 µs"));
    }

    void zoomsToFitAndToTheCursorsAndPansByKeysAndDrag()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        OverviewCanvas* canvas = window->Canvas;
        QTest::mouseClick(window->ZoomInButton, Qt::LeftButton);
        QTest::mouseClick(window->ZoomInButton, Qt::LeftButton);
        QCOMPARE(canvas->RangeCount(), SAMPLE_COUNT / 4);
        QTest::mouseClick(window->FitButton, Qt::LeftButton);
        QCOMPARE(canvas->RangeFirst(), 0);
        QCOMPARE(canvas->RangeCount(), SAMPLE_COUNT);

        // To the cursors, in either order, with a twentieth of their span on each side.
        QVERIFY(!window->CursorsZoomButton->isEnabled());
        rig.screen.PlaceCursors(20000, 12000);
        QVERIFY(window->CursorsZoomButton->isEnabled());
        QTest::mouseClick(window->CursorsZoomButton, Qt::LeftButton);
        QCOMPARE(canvas->RangeFirst(), 12000 - 400);
        QCOMPARE(canvas->RangeCount(), 8001 + 800);

        // Keys on the traces.
        const int count = canvas->RangeCount();
        QTest::keyClick(canvas, Qt::Key_Plus);
        QCOMPARE(canvas->RangeCount(), count / 2);
        QTest::keyClick(canvas, Qt::Key_Minus);
        QCOMPARE(canvas->RangeCount(), count / 2 * 2);
        const int shown = canvas->RangeCount();
        QTest::keyClick(canvas, Qt::Key_Home);
        QCOMPARE(canvas->RangeFirst(), 0);
        QTest::keyClick(canvas, Qt::Key_Right);
        QCOMPARE(canvas->RangeFirst(), shown / 10);
        QTest::keyClick(canvas, Qt::Key_Left);
        QCOMPARE(canvas->RangeFirst(), 0);
        QTest::keyClick(canvas, Qt::Key_End);
        QCOMPARE(canvas->RangeFirst(), SAMPLE_COUNT - shown);
        QCOMPARE(canvas->RangeCount(), shown);

        // A drag to the left shows later samples and places no cursor.
        QTest::keyClick(canvas, Qt::Key_Home);
        const QPoint from(OverviewCanvas::NAME_WIDTH + canvas->Columns() / 2, canvas->TraceTop() + canvas->RowHeight() / 2);
        const QPoint to = from - QPoint(100, 0);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        QCOMPARE(canvas->RangeFirst(), 100 * shown / canvas->Columns());
        QCOMPARE(window->CursorA(), std::optional<int>(20000));
        // The hint tells all of it.
        for (const char* part : {"拖动：平移", "+/−", "Home/End", "F3"})
            QVERIFY2(window->Hint->text().contains(QString::fromUtf8(part)), part);
    }

    void patternSearchMovesCursorAOrSaysNotFound()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        PatternBar* bar = window->Pattern;
        // D1 rising while D2 is high, found sample by sample.
        const SampleArray& s = rig.form.Logic().screen.Picture();
        std::vector<int> matches;
        for (int i = 1; i < SAMPLE_COUNT; ++i)
            if ((s[i] & 1) && !(s[i - 1] & 1) && (s[i] & 2))
                matches.push_back(i);
        QVERIFY(matches.size() >= 3);

        // Chosen in the boxes: ↓ then ↑ on D1 (an edge on D3 first goes when D1 takes one), 1 on D2.
        const auto choose = [&](int channel, int index) {
            QTest::keyClick(bar->Pins[channel], Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                QTest::keyClick(bar->Pins[channel], Qt::Key_Down);
        };
        choose(D3, 4);
        choose(D1, 3);
        choose(D2, 2);
        QCOMPARE(bar->Pins[D3]->currentText(), QString("X"));
        SamplePattern want;
        want.pins[D1] = PinCondition::Rising;
        want.pins[D2] = PinCondition::High;
        QVERIFY(bar->Pattern() == want);

        // With no cursor A, from the start; then on from A, and back.
        QVERIFY(!window->CursorA());
        QTest::mouseClick(bar->NextButton, Qt::LeftButton);
        QCOMPARE(window->CursorA(), std::optional<int>(matches[0]));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F3);
        QCOMPARE(window->CursorA(), std::optional<int>(matches[1]));
        QTest::keyClick(window, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(window->CursorA(), std::optional<int>(matches[0]));
        QVERIFY(bar->Status->text().isEmpty() || bar->Status->text() != QString("未找到"));

        // The overview shows a match it moved A to.
        window->Canvas->SetRange(0, window->Canvas->Columns());
        QTest::mouseClick(bar->NextButton, Qt::LeftButton);
        const int first = window->Canvas->RangeFirst();
        QVERIFY(first <= matches[1] && matches[1] < first + window->Canvas->RangeCount());

        // No wrap: nothing after the last match, nor before the first; A stays.
        rig.screen.PlaceCursor(0, matches.back());
        QVERIFY(!window->FindPattern(true));
        QCOMPARE(bar->Status->text(), QString("未找到"));
        QCOMPARE(window->CursorA(), std::optional<int>(matches.back()));
        rig.screen.PlaceCursor(0, matches.front());
        QTest::mouseClick(bar->PreviousButton, Qt::LeftButton);
        QCOMPARE(bar->Status->text(), QString("未找到"));
        QCOMPARE(window->CursorA(), std::optional<int>(matches.front()));
        // A new pattern clears the message.
        choose(D2, 0);
        QVERIFY(bar->Status->text().isEmpty());
    }

    void channelsHideInTheOverviewAlone()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        OverviewCanvas* canvas = window->Canvas;
        QTest::mouseClick(Controls(rig.form).Button6, Qt::LeftButton);  // 刷新
        const QImage mainPicture = Controls(rig.form).Image1->Canvas().Picture().copy();
        const bool mainD2 = Controls(rig.form).CheckBox[D2]->isChecked();
        const QList<QAction*> actions = window->ChannelsMenu->actions();
        QCOMPARE(actions[D2]->text(), QString("D2"));
        QVERIFY(actions[D2]->isChecked());

        actions[D2]->trigger();
        QVERIFY(!window->ChannelShown(D2));
        // D3 takes the second row: its colour mark by its name, its trace in its colour.
        QCOMPARE(canvas->ChannelAtY(canvas->TraceTop() + canvas->RowHeight() * 3 / 2), D3);
        QImage shown(canvas->size(), QImage::Format_RGB32);
        canvas->Render(shown);
        const OverviewGeometry g = canvas->Geometry();
        QCOMPARE(g.RowOf(D3), 1);
        QCOMPARE(shown.pixel(4, g.HighY(D3) + 1), OverviewColors{}.trace[D3]);
        int traced = 0;
        for (int x = OverviewCanvas::NAME_WIDTH; x < shown.width(); ++x)
            traced += shown.pixel(x, g.LowY(D3)) == OverviewColors{}.trace[D3] || shown.pixel(x, g.HighY(D3)) == OverviewColors{}.trace[D3];
        QVERIFY(traced > canvas->Columns() / 2);
        // The main window keeps its box and its picture.
        QCOMPARE(Controls(rig.form).CheckBox[D2]->isChecked(), mainD2);
        QTest::mouseClick(Controls(rig.form).Button6, Qt::LeftButton);
        QVERIFY(Controls(rig.form).Image1->Canvas().Picture() == mainPicture);

        // The last shown channel stays.
        for (int c = 0; c < D8; ++c)
            window->SetChannelShown(c, false);
        QVERIFY(!actions[D8]->isEnabled());
        actions[D8]->trigger();
        QVERIFY(window->ChannelShown(D8));
        QCOMPARE(window->SelectedChannel(), D8);
        // "显示全部通道"
        actions.last()->trigger();
        QCOMPARE(canvas->ShownChannels(), OverviewCanvas::ALL_CHANNELS);
    }

    void picturesAreCopiedAndSaved()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        rig.screen.PlaceCursors(3000, 9000);
        QTemporaryDir dir;
        const QImage picture = window->Picture();
        QCOMPARE(picture.size(), window->Canvas->size());

        QApplication::clipboard()->clear();
        QTest::mouseClick(window->CopyPictureButton, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);

        const QString png = dir.filePath("overview.png");
        QVERIFY(window->SavePicture(png));
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), picture);

        const QString svg = dir.filePath("overview.svg");
#ifdef TAVREL_HAVE_SVG
        QVERIFY(window->SavePicture(svg));
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains("<svg"));
        QVERIFY(text.contains("<path"));  // the traces as lines
        QVERIFY(text.contains("Δ"));      // and the ruler's texts as text
#else
        QVERIFY(!window->SavePicture(svg));  // said in a box, nothing written
        QVERIFY(!QFile::exists(svg));
#endif

        const std::size_t boxes = rig.catcher.boxes.size();
        QVERIFY(!window->SavePicture(dir.filePath("no/such/folder/overview.png")));
        QCOMPARE(rig.catcher.boxes.size(), boxes + 1);
        QVERIFY(QString::fromStdString(rig.catcher.boxes.back().text).startsWith("无法保存图片："));
    }

#ifdef TAVREL_HAVE_SVG
    // A PNG and an SVG of the same traces, the SVG drawn back into pixels: column by column every
    // shown channel has the same high line, low line and edges in both, zoomed out and in.
    void pngAndSvgShowTheSameTraces()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        OverviewCanvas* canvas = window->Canvas;
        window->SetChannelShown(D3, false);
        // The window would keep it hidden for the tests after this one.
        const auto showAgain = qScopeGuard([window] { window->SetChannelShown(D3, true); });
        QTemporaryDir dir;
        const QString png = dir.filePath("traces.png"), svg = dir.filePath("traces.svg");
        for (const auto& [first, count] : {std::pair{0, SAMPLE_COUNT}, std::pair{14000, 1800}}) {
            canvas->SetRange(first, count);
            QVERIFY(window->SavePicture(png) && window->SavePicture(svg));
            const QImage pixels = QImage(png).convertToFormat(QImage::Format_RGB32);
            QImage vectors(pixels.size(), QImage::Format_RGB32);
            vectors.fill(Qt::black);
            QPainter painter(&vectors);
            QSvgRenderer(svg).render(&painter);
            painter.end();

            // The main view's marker crosses the traces; as a line on a pixel's edge in the SVG.
            std::vector<bool> marker(static_cast<std::size_t>(pixels.width()) + 1);
            for (int x = 1; x < pixels.width(); ++x)
                if (pixels.pixel(x, 0) == qRgb(0, 128, 0))
                    marker[x - 1] = marker[x] = marker[x + 1] = true;
            const OverviewGeometry g = canvas->Geometry();
            int edges = 0;
            for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
                if (g.RowOf(channel) < 0)
                    continue;
                const QColor ink = QColor::fromRgb(OverviewColors{}.trace[channel]);
                const auto inked = [&](const QImage& picture, int x, int y) {
                    const QColor c = picture.pixelColor(x, y);
                    return std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 24;
                };
                const int rows[] = {g.HighY(channel), (g.HighY(channel) + g.LowY(channel)) / 2, g.LowY(channel)};
                for (int x = OverviewCanvas::NAME_WIDTH; x < pixels.width(); ++x) {
                    if (marker[x])
                        continue;
                    edges += inked(pixels, x, rows[1]);
                    for (const int y : rows)
                        QVERIFY2(inked(pixels, x, y) == inked(vectors, x, y),
                                 qPrintable(QString("D%1 at x %2, y %3, range %4").arg(channel + 1).arg(x).arg(y).arg(first)));
                }
            }
            QVERIFY(edges > 100);
        }
    }
#endif

    void opensBesideTheMainWindowAndComesBackWhereItWasLeft()
    {
        const QRect screen(0, 0, 1920, 1080);
        const QSize wanted(1100, 760), minimum(900, 500);
        const struct {
            QRect main, want;
            const char* what;
        } rows[] = {
            {{100, 100, 640, 500}, {748, 100, 1100, 760}, "right of it"},
            {{300, 100, 640, 500}, {948, 100, 972, 760}, "right of it, narrower"},
            {{700, 0, 640, 400}, {700, 408, 1100, 672}, "below it, lower"},
            {{700, 100, 640, 500}, {700, 320, 1100, 760}, "no room: against the screen's bottom, which covers the least of it"},
            {{100, 700, 640, 500}, {748, 320, 1100, 760}, "kept on the screen"},
            {{1000, 100, 900, 900}, {0, 100, 992, 760}, "left of it, narrower"},
            {{300, 560, 1500, 500}, {300, 0, 1100, 552}, "above it, lower"},
            {{0, 0, 1920, 1080}, {820, 0, 1100, 760}, "it fills the screen: against the right edge"},
        };
        for (const auto& r : rows) {
            const QRect place = PlaceBeside(r.main, wanted, minimum, screen);
            QCOMPARE(place, r.want);
            QVERIFY2(screen.contains(place), r.what);
        }
        // Grown for decoded rows: downwards, as far as the screen goes.
        const struct {
            QRect frame;
            int extra, wantHeight;
        } grown[] = {{{100, 100, 800, 600}, 60, 660}, {{100, 400, 800, 600}, 200, 680}, {{100, 480, 800, 600}, 40, 600}, {{100, 100, 800, 600}, -20, 600}};
        for (const auto& g : grown)
            QCOMPARE(GrownDownWithin(g.frame, g.extra, screen), QRect(g.frame.topLeft(), QSize(800, g.wantHeight)));
        // Grown past the screen: moved back onto it, and shrunk to it, not below the minimum.
        const struct {
            QRect frame, want;
        } kept[] = {{{100, 100, 800, 600}, {100, 100, 800, 600}},
                    {{1500, 700, 800, 600}, {1120, 480, 800, 600}},
                    {{-50, 100, 2400, 600}, {0, 100, 1920, 600}},
                    {{100, 100, 800, 1300}, {100, 0, 800, 1080}},
                    {{100, -40, 800, 600}, {100, 0, 800, 600}}};
        for (const auto& k : kept)
            QCOMPARE(KeptWithin(k.frame, QSize(700, 500), screen), k.want);
        QCOMPARE(KeptWithin({0, 0, 400, 300}, QSize(700, 500), screen), QRect(0, 0, 700, 500));

        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        const QRect screenArea = rig.form.screen()->availableGeometry();
        QVERIFY(screenArea.contains(window->frameGeometry()));
        // Moved, resized, a channel hidden, closed and made anew: as it was left.
        const QSize size = window->minimumSizeHint().expandedTo(QSize(640, 480));
        const QRect left(QPoint(screenArea.left() + 10, screenArea.top() + 20), size);
        window->setGeometry(left);
        window->SetChannelShown(D2, false);
        window->close();
        delete window;
        window = rig.Open();
        QVERIFY(window);
        QCOMPARE(window->geometry(), left);
        QVERIFY(!window->ChannelShown(D2));
        window->SetChannelShown(D2, true);
    }

    // Rows kept for decoded annotations come out of the channels' rows, right under the last one.
    void leavesRoomForDecodedRowsUnderTheTraces()
    {
        Rig rig;
        rig.ReadBack();
        OverviewWindow* window = rig.Open();
        window->resize(1100, 900);  // room for the decoded rows without lowering a row below its text
        OverviewCanvas* canvas = window->Canvas;
        const int rowHeight = canvas->RowHeight();
        canvas->SetDecodedRowCount(3);
        QCOMPARE(canvas->RowHeight(),
                 (canvas->height() - canvas->TraceTop() - 3 * OverviewCanvas::DECODED_ROW_HEIGHT) / CHANNEL_COUNT);
        QVERIFY(canvas->RowHeight() < rowHeight);
        QCOMPARE(canvas->DecodedRowsTop(), canvas->TraceTop() + CHANNEL_COUNT * canvas->RowHeight());
        QCOMPARE(canvas->ChannelAtY(canvas->DecodedRowsTop()), -1);
        QImage shown(canvas->size(), QImage::Format_RGB32);
        canvas->Render(shown);
        for (int y = canvas->DecodedRowsTop(); y < shown.height(); y += 5)
            QCOMPARE(QColor(shown.pixel(OverviewCanvas::NAME_WIDTH + 10, y)), QColor(Qt::white));
        canvas->SetDecodedRowCount(0);
        QCOMPARE(canvas->RowHeight(), rowHeight);
    }

    // The README's picture of the overview, written only when asked for:
    //   TAVREL_OVERVIEW_SCREENSHOT=docs/overview.png build/tests/test_overview_window readmeScreenshot
    void readmeScreenshot()
    {
        const QString out = qEnvironmentVariable("TAVREL_OVERVIEW_SCREENSHOT");
        if (out.isEmpty())
            QSKIP("TAVREL_OVERVIEW_SCREENSHOT names the file to write");
        Rig rig;
        rig.ReadBack();
        const char* names[] = {"CLK", "SQ 10k", "", "PWM"};
        for (int c = 0; c < 4; ++c)
            QTest::keyClicks(Controls(rig.form).Edit[c], names[c]);
        OverviewWindow* window = rig.Open();
        window->resize(1100, 760);
        window->Canvas->SetRange(14000, 1800);
        SamplePattern pattern;
        pattern.Set(D1, PinCondition::Rising);
        pattern.Set(D2, PinCondition::High);
        window->Pattern->SetPattern(pattern);
        rig.screen.PlaceCursor(0, 14400);
        QVERIFY(window->FindPattern(true));
        rig.screen.PlaceCursor(1, *window->CursorA() + 450);
        QVERIFY(window->grab().save(out));
    }
};

int main(int argc, char** argv)
{
    // The window keeps its place and hidden channels in the settings: in a folder of the run's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TavrelApplication app(argc, argv);
    OverviewWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_overview_window.moc"

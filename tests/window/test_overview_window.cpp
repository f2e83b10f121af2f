// The overview window "全局视图" next to the real main window: it opens from the picture's menu
// and the key F, follows the capture after a read-back and the filter, moves the main view
// through ScrollBar1 so that the main window's labels follow, and measures with its cursors.
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QtTest>

#include "ChannelMeasurements.h"
#include "ViewNavigation.h"
#include "OverviewCanvas.h"
#include "OverviewWindow.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "WaveformImage.h"
#include "tests/support/AnalyzerOnBus.h"
#include "tests/support/ModalCatcher.h"

namespace {

constexpr int D1 = 0, D2 = 1, D4 = 3, D8 = 7;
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
    const int y = OverviewCanvas::STRIP_HEIGHT + channel * c->RowHeight() + c->RowHeight() / 2;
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
        for (QWidget* w : std::initializer_list<QWidget*>{window->Canvas, window->RangeBar, window->Readout,
                                                           window->RangeLabel, window->Table, window->CopyButton})
            QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
    }

    void followsTheReadBackAndTheFilterWhileTheMainViewWaits()
    {
        Rig rig;
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        QCOMPARE(Cell(window, D1, 1), QString("0"));  // the all-zero capture at start

        const QString label7 = Controls(rig.form).Label7->text();
        const QImage picture = Controls(rig.form).Image1->Canvas().Picture().copy();
        rig.ReadBack();
        // The overview shows the new capture at once; the main view waits for its own events.
        QCOMPARE(Cell(window, D1, COLUMN_FREQUENCY), QString("100.0 kHz"));
        QCOMPARE(Cell(window, D2, COLUMN_FREQUENCY), QString("10.00 kHz"));
        QCOMPARE(Cell(window, D8, COLUMN_SHORTEST_HIGH), QString("666.7 ns"));  // a glitch of one sample
        QCOMPARE(Controls(rig.form).Label7->text(), label7);
        QVERIFY(Controls(rig.form).Image1->Canvas().Picture() == picture);

        // Every glitch on D8 is drawn across its row at the whole capture's zoom.
        const CaptureSummary summary(rig.form.Logic().screen.Current.samples);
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
                QCOMPARE(shown.pixel(x, y), OverviewColors{}.trace);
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
        const CaptureSummary summary(rig.form.Logic().screen.Current.samples);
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
        const CaptureSummary summary(rig.form.Logic().screen.Current.samples);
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

    void wheelZoomsTheOverviewDownToOneSamplePerColumn()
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
        QCOMPARE(canvas->RangeCount(), canvas->Columns());
        QVERIFY(window->RangeBar->maximum() > 0);
        for (int i = 0; i < 20; ++i)
            turn(-120);
        QCOMPARE(canvas->RangeCount(), SAMPLE_COUNT);
        QCOMPARE(canvas->RangeFirst(), 0);
    }
};

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    OverviewWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_overview_window.moc"

// A recording longer and wider than the main window's view, opened in the real windows: the
// overview lays out all of it and its band chooses the main window's segment, whose labels count
// samples within the whole recording; the run log names the segment once it settles; without a
// rate the overview times samples at the operator's period, as the labels do. Every channel of a
// wide recording is measured, hidden, searched and stepped through in the overview.
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include "CaptureFiles.h"
#include "OverviewCanvas.h"
#include "OverviewGeometry.h"
#include "OverviewWindow.h"
#include "PatternBar.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "TavrelApplication.h"
#include "ViewNavigation.h"
#include "WindowTexts.h"
#include "support/MainControls.h"
#include "tests/support/AnalyzerOnBus.h"
#include "tests/support/ModalCatcher.h"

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

// 24 channels over `samples` samples at 1 µs, each channel past D8 in a group of its own:
// D3 high from 10150 to 12000 and from 16000 to 18000; D12 ("CS#") a 1 kHz square wave, high for
// the first 300 of every 1000 samples; D13 always high; D20 high from 5000 to 6000.
constexpr int D3 = 2, D12 = 11, D13 = 12, D20 = 19, WIDE = 24;
LogicData WideRecording(int samples)
{
    LogicData data;
    data.unitSize = 3;
    data.units.resize(std::size_t{3} * samples);
    for (int i = 0; i < samples; ++i) {
        const bool d3 = (i >= 10150 && i < 12000) || (i >= 16000 && i < 18000);
        const std::uint32_t levels = (d3 ? 1u << D3 : 0) | (i % 1000 < 300 ? 1u << D12 : 0) | 1u << D13 |
                                     (i >= 5000 && i < 6000 ? 1u << D20 : 0);
        for (int b = 0; b < 3; ++b)
            data.units[std::size_t{3} * i + b] = static_cast<std::uint8_t>(levels >> (8 * b));
    }
    data.channelNames = DefaultChannelNameList(WIDE);
    data.channelNames[D12] = "CS#";
    data.sampling = SamplingSetting{1.0, std::nullopt};
    return data;
}

// 64 channels with long names over 40000 samples; only D63 is high.
constexpr int D63 = 62, MANY = 64;
LogicData ManyChannels()
{
    LogicData data;
    data.unitSize = 8;
    constexpr int samples = 40000;
    data.units.assign(std::size_t{8} * samples, 0);
    for (int i = 0; i < samples; ++i)
        data.units[std::size_t{8} * i + D63 / 8] = 1u << (D63 % 8);
    for (int c = 0; c < MANY; ++c)
        data.channelNames.push_back("sensor_board_" + std::to_string(c + 1) + "_interrupt_request_line");
    data.sampling = SamplingSetting{1.0, std::nullopt};
    return data;
}

struct Rig {
    QTemporaryDir dir;
    AnalyzerOnBus bus;
    ScreenModel screen;
    TForm1 form{screen, &bus.usb, &bus.clock};

    explicit Rig(bool withRate = true) : Rig(Recording(withRate)) {}
    explicit Rig(const LogicData& recording)
    {
        AttachOverview(screen, form, *form.PictureMenu());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const std::string path = dir.filePath("long.sr").toStdString();
        QVERIFY(SaveLogicData(recording, path, CaptureFormat::SigrokSession).Ok());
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
    // Opened, a file the main window shows only part of is on screen whole at once: the overview
    // opens beside the main window on all of it, and the run log says which part the main window
    // shows. A file that fits does not open it.
    void aLongFileOpensTheOverviewOnAllOfIt()
    {
        Rig rig;
        auto* window = rig.form.findChild<OverviewWindow*>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->Canvas->RangeFirst(), 0);
        QCOMPARE(window->Canvas->RangeCount(), SAMPLES);
        QVERIFY2(Controls(rig.form).Memo1->toPlainText().contains(
                     QString::fromUtf8("主窗口显示样本 0–32767，共 %1 个，通道 1–8，共 %2 个").arg(SAMPLES).arg(rig.screen.Recording()->ChannelCount())),
                 qPrintable(Controls(rig.form).Memo1->toPlainText()));
        window->close();

        LogicData fits;
        fits.units.assign(SAMPLE_COUNT, 0x01);
        fits.channelNames = DefaultChannelNameList(CHANNEL_COUNT);
        fits.sampling = SamplingSetting{1.0, std::nullopt};
        const std::string path = rig.dir.filePath("short.sr").toStdString();
        QVERIFY(SaveLogicData(fits, path, CaptureFormat::SigrokSession).Ok());
        rig.form.OpenCaptureFile(QString::fromStdString(path));
        QVERIFY(!window->isVisible());
    }

    void bandChoosesTheSegmentAndTheLabelsCountTheWhole()
    {
        Rig rig;
        QCOMPARE(rig.screen.SegmentStart(), 0);
        QCOMPARE(Controls(rig.form).Label7->text(), QString("起始位置:0  时间为:0.00us"));
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        window->resize(1100, 1200);  // tall enough for every row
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

    // Without a rate every window times samples at the operator's period and says so: the overview's
    // ruler, flags, readout and table agree with the main window's labels.
    void withoutARateTheOverviewTimesAtTheOperatorsPeriodAsTheLabelsDo()
    {
        Rig rig(false);
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        OverviewCanvas* canvas = window->Canvas;
        rig.screen.PlaceCursors(1000, 1250);
        QImage shown(canvas->size(), QImage::Format_RGB32);
        canvas->Render(shown);
        QVERIFY(!canvas->Ruler().unit.empty());
        for (const char* want : {"A 660.0 µs", "B 825.0 µs", "Δ 165.0 µs"})
            QVERIFY2(canvas->RulerTexts().contains(QString::fromUtf8(want)), qPrintable(canvas->RulerTexts().join(" | ")));
        QCOMPARE(window->Readout->text(), QString::fromUtf8("A: 1000  B: 1250  Δt = 165.0 µs  1/Δt = 6.061 kHz  样本数: 250"));
        QVERIFY2(window->RangeLabel->text().endsWith(QString::fromUtf8("文件无采样率，按设定周期 0.66 µs 计时")),
                 qPrintable(window->RangeLabel->text()));
        // The main window times samples at the operator's period.
        rig.screen.MoveMainViewInRecording(40000);
        QCOMPARE(Controls(rig.form).Label7->text(), QString("起始位置:40000  时间为:26400.00us"));
    }

    // Longer than the main window's view and shorter (filled up to it): the same numbers for
    // every channel, whichever group of eight it is in.
    void everyChannelOfAWideRecordingIsMeasuredHiddenSearchedAndStepped_data()
    {
        QTest::addColumn<int>("samples");
        QTest::newRow("60000 samples") << 60000;
        QTest::newRow("20000 samples") << 20000;
    }
    void everyChannelOfAWideRecordingIsMeasuredHiddenSearchedAndStepped()
    {
        QFETCH(int, samples);
        Rig rig(WideRecording(samples));
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        QCOMPARE(window->ChannelCount(), WIDE);

        // A row per channel; D12's square wave over the whole recording.
        QCOMPARE(window->Table->rowCount(), WIDE);
        const auto cells = [&](int row) {
            QStringList texts;
            for (int c = 0; c < window->Table->columnCount(); ++c)
                texts << window->Table->item(row, c)->text();
            return texts;
        };
        const QString edges = QString::number(samples / 1000 - 1), falls = QString::number(samples / 1000);
        QCOMPARE(cells(D12), (QStringList{"CS#", edges, falls, "1.000 kHz", "30.0 %", "300.0 µs", "700.0 µs"}));
        QCOMPARE(cells(D20).mid(0, 3), (QStringList{"D20", "1", "1"}));
        QCOMPARE(cells(D13).mid(0, 5), (QStringList{"D13", "0", "0", "—", "100.0 %"}));
        QCOMPARE(cells(WIDE - 1).mid(0, 3), (QStringList{"D24", "0", "0"}));
        QCOMPARE(window->TableText().count('\n'), WIDE + 1);
        // Between the cursors only.
        rig.screen.PlaceCursors(1000, 4000);
        QCOMPARE(cells(D12).mid(1, 2), (QStringList{"2", "3"}));  // rises at 2000 and 3000, falls at 1300 .. 3300
        QCOMPARE(cells(D20)[1], QString("0"));

        // Hiding D12 takes its row out of the picture: D13 moves up into it, without D12's edges.
        window->resize(1100, 1200);  // tall enough for every row
        OverviewCanvas* canvas = window->Canvas;
        QImage before(canvas->size(), QImage::Format_RGB32);
        canvas->Render(before);
        const OverviewGeometry shownAll = canvas->Geometry();
        const int row = shownAll.RowOf(D12);
        const int middle = (shownAll.HighY(D12) + shownAll.LowY(D12)) / 2;
        const int x = canvas->XOfSample(2000);
        const QRgb d12Colour = CHANNEL_COLORS[D12 % CHANNEL_COUNT];
        QCOMPARE(before.pixel(x, middle), d12Colour);  // the rise at 2000
        const QList<QAction*> actions = window->ChannelsMenu->actions();
        QCOMPARE(actions.size(), WIDE + 2);  // the channels, a separator, "显示全部通道"
        QCOMPARE(actions[D12]->text(), QString("CS#"));
        actions[D12]->trigger();
        QVERIFY(!window->ChannelShown(D12));
        QVERIFY(!actions[D12]->isChecked());
        const OverviewGeometry hidden = canvas->Geometry();
        QCOMPARE(hidden.RowCount(), WIDE - 1);
        QCOMPARE(hidden.RowOf(D12), -1);
        QCOMPARE(hidden.ChannelAt(row), D13);
        QImage after(canvas->size(), QImage::Format_RGB32);
        canvas->Render(after);
        const int d13Middle = (hidden.HighY(D13) + hidden.LowY(D13)) / 2;
        QVERIFY(after.pixel(x, d13Middle) != d12Colour);
        QCOMPARE(after.pixel(x, hidden.HighY(D13)), CHANNEL_COLORS[D13 % CHANNEL_COUNT]);
        QCOMPARE(canvas->ChannelAtY(d13Middle), D13);
        // ... and stays hidden in the next window; the main window's eight boxes are untouched.
        window->close();
        delete window;
        window = rig.Open();
        QVERIFY(window);
        canvas = window->Canvas;
        QVERIFY(!window->ChannelShown(D12));
        QCOMPARE(canvas->Geometry().RowOf(D12), -1);
        for (QCheckBox* box : Controls(rig.form).CheckBox)
            QVERIFY(box->isChecked());
        window->ChannelsMenu->actions().last()->trigger();  // "显示全部通道"
        QVERIFY(window->ChannelShown(D12));

        // A pattern on D3 and D12, chosen in their fields; the fields of all 24 channels scroll.
        PatternBar* bar = window->Pattern;
        QCOMPARE(bar->ChannelCount(), WIDE);
        QVERIFY(bar->PinsArea->horizontalScrollBar()->maximum() > 0);
        const auto choose = [&](int channel, int index) {
            QTest::keyClick(bar->Pins[channel], Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                QTest::keyClick(bar->Pins[channel], Qt::Key_Down);
        };
        rig.screen.PlaceCursor(0, 0);
        choose(D3, 2);
        choose(D12, 2);
        QTest::mouseClick(bar->NextButton, Qt::LeftButton);
        QCOMPARE(window->CursorA(), std::optional<int>(10150));
        // A rising edge on D12 while D3 is high: on from A, and back.
        choose(D12, 3);
        QCOMPARE(bar->Pins[D12]->currentText(), QString("↑"));
        for (const int want : {11000, 16000, 17000}) {
            QTest::mouseClick(bar->NextButton, Qt::LeftButton);
            QCOMPARE(window->CursorA(), std::optional<int>(want));
        }
        QVERIFY(!window->FindPattern(true));
        QCOMPARE(bar->Status->text(), QString("未找到"));
        QCOMPARE(window->CursorA(), std::optional<int>(17000));
        QTest::mouseClick(bar->PreviousButton, Qt::LeftButton);
        QCOMPARE(window->CursorA(), std::optional<int>(16000));
        // A third group: D12 falling while D20 is high.
        choose(D3, 0);
        choose(D12, 4);
        choose(D20, 2);
        rig.screen.PlaceCursor(0, 0);
        QVERIFY(window->FindPattern(true));
        QCOMPARE(window->CursorA(), std::optional<int>(5300));

        // N / P on D12, picked by a click on its name: from the main view's middle, edge by edge.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const OverviewGeometry g = canvas->Geometry();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(20, (g.HighY(D12) + g.LowY(D12)) / 2));
        QCOMPARE(window->SelectedChannel(), D12);
        QCOMPARE(window->Table->currentRow(), D12);
        const int visible = rig.screen.MainView().visibleCount;
        QVERIFY(visible > 0 && visible / 2 < 300);
        const int total = rig.screen.RecordingSamples();
        const auto centredOn = [&](int sample) { return StartToCentre(sample, visible, total); };
        QTest::keyClick(window, Qt::Key_N);
        QCOMPARE(rig.screen.MainViewStartInRecording(), centredOn(300));
        QTest::keyClick(window, Qt::Key_N);
        QCOMPARE(rig.screen.MainViewStartInRecording(), centredOn(1000));
        QTest::keyClick(window, Qt::Key_P);
        QCOMPARE(rig.screen.MainViewStartInRecording(), centredOn(300));
        // Far into the recording (past the first segment of the longer one).
        rig.screen.MoveMainViewInRecording(samples - 10000);
        QTest::keyClick(window, Qt::Key_N);
        QCOMPARE(rig.screen.MainViewStartInRecording(), centredOn(samples - 10000 + 300));
        QTest::keyClick(window, Qt::Key_P);
        QCOMPARE(rig.screen.MainViewStartInRecording(), centredOn(samples - 10000));
    }

    // More channels than fit: rows keep the height of their text, and a run of them scrolls under
    // the ruler, by the bar beside them, the wheel over the names, the keys, and to a channel picked
    // in the table. What is drawn and what is hit follow the rows in view.
    void manyChannelsScrollUnderTheRuler()
    {
        Rig rig(ManyChannels());
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        window->resize(1100, 760);
        OverviewCanvas* canvas = window->Canvas;
        QCOMPARE(canvas->RowCount(), MANY);
        const int inView = canvas->RowsInView();
        QVERIFY2(inView > 1 && inView < MANY, qPrintable(QString::number(inView)));
        QVERIFY(canvas->RowHeight() >= canvas->MinRowHeight());
        QVERIFY(canvas->MinRowHeight() > canvas->fontMetrics().height());
        QCOMPARE(canvas->Geometry().RowCount(), inView);
        QCOMPARE(canvas->DecodedRowsTop(), canvas->TraceTop() + inView * canvas->RowHeight());
        QVERIFY(canvas->DecodedRowsTop() <= canvas->height());
        QScrollBar* bar = window->RowsBar;
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->maximum(), MANY - inView);
        QCOMPARE(bar->pageStep(), inView);

        // The bar to the end: the last rows, drawn where they are hit, under the same ruler.
        const int rulerTop = canvas->TraceTop();
        bar->setValue(bar->maximum());
        QCOMPARE(canvas->FirstRow(), MANY - inView);
        const OverviewGeometry g = canvas->Geometry();
        QCOMPARE(canvas->TraceTop(), rulerTop);
        QCOMPARE(g.RowOf(MANY - 1), inView - 1);
        QCOMPARE(g.RowOf(MANY - inView - 1), -1);
        QCOMPARE(canvas->ChannelAtY(g.RowTop(MANY - inView) + 1), MANY - inView);
        QImage picture(canvas->size(), QImage::Format_RGB32);
        canvas->Render(picture);
        const int x = canvas->XOfSample(20000);
        QCOMPARE(picture.pixel(x, g.HighY(D63)), CHANNEL_COLORS[D63 % CHANNEL_COUNT]);
        QCOMPARE(picture.pixel(x, g.LowY(D63 + 1)), CHANNEL_COLORS[(D63 + 1) % CHANNEL_COUNT]);
        QVERIFY(picture.pixel(x, g.HighY(D63 + 1)) != CHANNEL_COLORS[(D63 + 1) % CHANNEL_COUNT]);

        // Keys and the wheel over the names move by a row and by a page; over the traces the wheel zooms.
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Home);
        QTest::keyClick(canvas, Qt::Key_PageUp);
        QCOMPARE(canvas->FirstRow(), MANY - 2 * inView);
        QTest::keyClick(canvas, Qt::Key_Up);
        QCOMPARE(canvas->FirstRow(), MANY - 2 * inView - 1);
        QCOMPARE(bar->value(), canvas->FirstRow());
        QTest::keyClick(canvas, Qt::Key_Down);
        QCOMPARE(canvas->FirstRow(), MANY - 2 * inView);
        const auto wheel = [&](QPoint at, int notches) {
            QWheelEvent event(at, canvas->mapToGlobal(at), {}, QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(canvas, &event);
        };
        const int count = canvas->RangeCount();
        wheel(QPoint(10, canvas->TraceTop() + 5), 2);
        QCOMPARE(canvas->FirstRow(), MANY - 2 * inView - 2);
        QCOMPARE(canvas->RangeCount(), count);
        wheel(QPoint(OverviewCanvas::NAME_WIDTH + 50, canvas->TraceTop() + 5), 1);
        QCOMPARE(canvas->FirstRow(), MANY - 2 * inView - 2);
        QVERIFY(canvas->RangeCount() < count);

        // A channel picked in the table comes into view; one in view stays where it is.
        window->Table->selectRow(3);
        QCOMPARE(canvas->FirstRow(), 3);
        window->Table->selectRow(3 + inView - 1);
        QCOMPARE(canvas->FirstRow(), 3);
        window->Table->selectRow(3 + inView);
        QCOMPARE(canvas->FirstRow(), 4);

        // Long names are cut, whole in their tooltips, and grow no window beyond the screen.
        PatternBar* pattern = window->Pattern;
        const QString name = QString::fromStdString(ManyChannels().channelNames[9]);
        QCOMPARE(pattern->Pins[9]->accessibleName(), QString::fromUtf8("查找模式 %1").arg(name));
        const auto* label = static_cast<QLabel*>(pattern->PinsArea->widget()->layout()->itemAt(18)->widget());
        QVERIFY2(label->text().endsWith(QString::fromUtf8("…")) && label->toolTip() == name, qPrintable(label->text()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY(window->minimumSizeHint().width() <= screen.width());
        QVERIFY(rig.form.minimumSizeHint().width() <= screen.width());

        // Tall enough for all, the bar goes.
        window->resize(1100, 2400);
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(canvas->RowsInView(), MANY);
        QCOMPARE(canvas->FirstRow(), 0);
    }

    // A read-back after a wide recording: eight rows, entries and fields again, as for any read-back,
    // with nothing left of the wider recording's channels.
    void aReadBackAfterAWideRecordingHasEightChannelsAgain()
    {
        Rig rig(WideRecording(60000));
        ModalCatcher catcher;  // "设置采样参数" says OK in a box
        OverviewWindow* window = rig.Open();
        QVERIFY(window);
        window->SelectChannel(D20);
        window->SetChannelShown(D12, false);
        SamplePattern pattern;
        pattern.Set(D20, PinCondition::High);
        window->Pattern->SetPattern(pattern);

        QTest::mouseClick(Controls(rig.form).Button2, Qt::LeftButton);  // 连接
        QTest::mouseClick(Controls(rig.form).Button4, Qt::LeftButton);  // 设置采样参数
        QTest::mouseClick(Controls(rig.form).Button1, Qt::LeftButton);  // 开始采样
        rig.bus.clock.Advance(1'000'000);
        QTest::mouseClick(Controls(rig.form).Button3, Qt::LeftButton);  // 回传数据
        QCOMPARE(rig.screen.RecordingSamples(), SAMPLE_COUNT);

        QCOMPARE(window->ChannelCount(), CHANNEL_COUNT);
        QCOMPARE(window->Table->rowCount(), CHANNEL_COUNT);
        QCOMPARE(window->ChannelsMenu->actions().size(), CHANNEL_COUNT + 2);
        QCOMPARE(window->Canvas->Geometry().RowCount(), CHANNEL_COUNT);
        QVERIFY(window->SelectedChannel() < CHANNEL_COUNT);
        QCOMPARE(window->Table->currentRow(), window->SelectedChannel());
        // The eight fields side by side without a scroll bar, and a pattern over them alone.
        PatternBar* bar = window->Pattern;
        QCOMPARE(bar->ChannelCount(), CHANNEL_COUNT);
        QCOMPARE(bar->PinsArea->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(bar->Pattern() == SamplePattern{});
        const QRect fields = bar->PinsArea->viewport()->rect();
        for (QComboBox* pin : bar->Pins)
            QVERIFY(fields.contains(QRect(pin->mapTo(bar->PinsArea->viewport(), QPoint()), pin->size())));
        QVERIFY(window->FindPattern(true));  // every sample matches an empty pattern
        QCOMPARE(window->CursorA(), std::optional<int>(0));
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

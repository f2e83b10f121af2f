// The decoded rows under the overview's traces, from decoder runs put into the screen model by
// hand: a row per annotation row that has annotations, labelled "decoder: row", boxes in their
// class's colour with the longest text that fits, a click that puts the cursors around an
// annotation, several runs at once, and a row's menu that removes its run.
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>

#include "support/ScreenSamples.h"
#include "DecodedRows.h"
#include "OverviewCanvas.h"
#include "OverviewWindow.h"
#include "ScreenModel.h"

namespace {

Annotation Made(std::uint64_t start, std::uint64_t end, const std::string& decoder, int annotationClass, int row,
                std::vector<std::string> texts)
{
    return {start, end, decoder + "-1", decoder, annotationClass, row, std::move(texts)};
}

// uart: RX data (row 0, class 0) and TX data (row 1, class 1); RX bits (row 2) stays empty.
// The second RX annotation comes first, as a decoder may give a long annotation after it ends.
DecoderRun UartRun()
{
    auto store = std::make_shared<AnnotationStore>();
    store->Add(Made(3000, 3100, "uart", 0, 0, {"Data: 0x6C", "6C", "l"}));
    store->Add(Made(1000, 1100, "uart", 0, 0, {"Data: 0x54", "54", "T"}));
    store->Add(Made(2000, 2100, "uart", 1, 1, {"Data: 0x61", "61", "a"}));
    store->Add(Made(500, 501, "uart", 5, -1, {"No row"}));
    DecoderRun run;
    run.label = "uart (RX=D3, TX=D4)";
    run.rows = {{"uart", 0, "rx-data", "RX data"}, {"uart", 1, "tx-data", "TX data"}, {"uart", 2, "rx-bits", "RX bits"}};
    run.annotations = std::move(store);
    return run;
}

DecoderRun I2cRun()
{
    auto store = std::make_shared<AnnotationStore>();
    store->Add(Made(5000, 5400, "i2c", 2, 0, {"Address write: 50", "AW: 50", "50"}));
    DecoderRun run;
    run.label = "i2c (SCL=D1, SDA=D2)";
    run.rows = {{"i2c", 0, "addr-data", "Address/data"}};
    run.annotations = std::move(store);
    return run;
}

QStringList Labels(const OverviewCanvas& canvas)
{
    QStringList labels;
    for (const DecodedRow& row : canvas.DecodedRows())
        labels << row.label;
    return labels;
}

QPoint Middle(const OverviewCanvas& canvas, int row, int firstSample, int endSample)
{
    return {(canvas.XOfSample(firstSample) + canvas.XOfSample(endSample)) / 2,
            canvas.DecodedRowsTop() + row * OverviewCanvas::DECODED_ROW_HEIGHT + OverviewCanvas::DECODED_ROW_HEIGHT / 2};
}

struct Rig {
    QWidget mainWindow;
    ScreenModel screen;
    OverviewWindow* window = nullptr;

    Rig()
    {
        TakeAgain(screen);
        window = OverviewWindow::ShowFor(screen, mainWindow);
        window->resize(900, 700);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->Pages->currentIndex(), 1);
    }
};

}  // namespace

class OverviewDecodedRowsTest : public QObject {
    Q_OBJECT

private slots:
    void rowsBoxesTextsAndClicks()
    {
        Rig rig;
        OverviewCanvas& canvas = *rig.window->Canvas;
        const int traceBottom = canvas.DecodedRowsTop();
        const int height = rig.window->height();
        rig.screen.AddDecoderRun(UartRun());
        QCOMPARE(Labels(canvas), (QStringList{"uart: RX data", "uart: TX data"}));
        // The window grew by the rows where the screen had room, the traces made room for the rest,
        // their rows no lower than their names.
        const int grown = rig.window->height() - height;
        QCOMPARE(grown, std::clamp(rig.window->screen()->availableGeometry().bottom() - rig.window->frameGeometry().bottom() + grown, 0,
                                   2 * OverviewCanvas::DECODED_ROW_HEIGHT));
        QVERIFY(canvas.RowHeight() >= canvas.MinRowHeight());
        // RX data sorted by start, whatever order the decoder gave them in.
        QCOMPARE(canvas.DecodedRows()[0].annotations, (std::vector<std::uint32_t>{1, 0}));

        // The whole capture: each box is a few columns wide, too narrow for any text, but drawn.
        canvas.ZoomToFit();
        QImage picture = rig.window->Picture();
        QVERIFY(canvas.DecodedTexts().isEmpty());
        QCOMPARE(picture.pixelColor(Middle(canvas, 0, 1000, 1100)), AnnotationColor(0));
        QCOMPARE(picture.pixelColor(Middle(canvas, 1, 2000, 2100)), AnnotationColor(1));
        QVERIFY(AnnotationColor(0) != AnnotationColor(1));

        // Zoomed in so that a box is just wider than "54": the longest text that fits.
        const QFontMetrics metrics(canvas.font());
        const int boxWidth = metrics.horizontalAdvance("54") + 12;
        QVERIFY(boxWidth < metrics.horizontalAdvance("Data: 0x54"));
        canvas.SetRange(900, static_cast<int>(std::int64_t{100} * canvas.Columns() / boxWidth));
        picture = rig.window->Picture();
        QVERIFY2(canvas.DecodedTexts().contains("54"), qPrintable(canvas.DecodedTexts().join(",")));
        QVERIFY(!canvas.DecodedTexts().contains("Data: 0x54"));
        // Wide enough for the longest.
        canvas.SetRange(900, 400);
        picture = rig.window->Picture();
        QVERIFY(canvas.DecodedTexts().contains("Data: 0x54"));
        QVERIFY(!canvas.DecodedTexts().contains("Data: 0x6C"));  // out of the range

        // A click on a box puts the cursors around its annotation; beside it, cursor A as ever.
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, Middle(canvas, 0, 1000, 1100));
        QCOMPARE(rig.screen.CursorA(), std::optional<int>(1000));
        QCOMPARE(rig.screen.CursorB(), std::optional<int>(1100));
        const QPoint beside = Middle(canvas, 0, 1200, 1200);
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, beside);
        QCOMPARE(rig.screen.CursorA(), std::optional<int>(canvas.SampleAtX(beside.x())));
        QCOMPARE(rig.screen.CursorB(), std::optional<int>(1100));
        // The annotation the decoder gave first, found though it sorts second.
        canvas.SetRange(2900, 400);
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, Middle(canvas, 0, 3000, 3100));
        QCOMPARE(rig.screen.CursorA(), std::optional<int>(3000));
        QCOMPARE(rig.screen.CursorB(), std::optional<int>(3100));

        // A new capture takes the runs with it.
        TakeAgain(rig.screen);
        QVERIFY(rig.screen.DecoderRuns().empty());
        QVERIFY(canvas.DecodedRows().empty());
        QVERIFY(canvas.DecodedRowsTop() >= traceBottom);
    }

    void severalRunsInOrderAndARowsMenuRemovesItsRun()
    {
        Rig rig;
        OverviewCanvas& canvas = *rig.window->Canvas;
        const int uart = rig.screen.AddDecoderRun(UartRun());
        const int i2c = rig.screen.AddDecoderRun(I2cRun());
        QCOMPARE(Labels(canvas), (QStringList{"uart: RX data", "uart: TX data", "i2c: Address/data"}));
        canvas.SetRange(4900, 600);
        rig.window->Picture();
        QVERIFY(canvas.DecodedTexts().contains("Address write: 50"));
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, Middle(canvas, 2, 5000, 5400));
        QCOMPARE(rig.screen.CursorA(), std::optional<int>(5000));
        QCOMPARE(rig.screen.CursorB(), std::optional<int>(5400));

        // A run replaced keeps its place.
        const int again = rig.screen.AddDecoderRun(UartRun(), uart);
        QCOMPARE(rig.screen.DecoderRuns().front().id, again);
        QCOMPARE(Labels(canvas), (QStringList{"uart: RX data", "uart: TX data", "i2c: Address/data"}));

        // The menu of uart's second row removes the uart run, both its rows.
        const QPoint label(10, Middle(canvas, 1, 0, 0).y());
        QContextMenuEvent event(QContextMenuEvent::Mouse, label, canvas.mapToGlobal(label));
        QApplication::sendEvent(&canvas, &event);
        QVERIFY(rig.window->DecodedRowMenu->isVisible());
        QCOMPARE(rig.window->RemoveDecodedRowAction->text(), QString::fromUtf8("移除此解码行"));
        rig.window->RemoveDecodedRowAction->trigger();
        rig.window->DecodedRowMenu->close();
        QCOMPARE(rig.screen.DecoderRuns().size(), std::size_t{1});
        QCOMPARE(rig.screen.DecoderRuns().front().id, i2c);
        QCOMPARE(Labels(canvas), (QStringList{"i2c: Address/data"}));
    }
};

QTEST_MAIN(OverviewDecodedRowsTest)
#include "test_overview_decoded_rows.moc"

// The decoder window on the emulated capture: opened from the picture's menu, a decode off the
// window's thread, the table filtered and searched, a click that moves the main view, CSV
// export, an error that leaves the window usable, and the set-up remembered.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include "AnnotationTableModel.h"
#include "DecoderWindow.h"
#include "OverviewWindow.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"

namespace {
const bool offscreen = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

DecoderWindow* OpenFromMenu(TForm1& form)
{
    for (QAction* action : Controls(form).ImageMenu->actions())
        if (action->text() == QString::fromUtf8("协议解码…"))
            action->trigger();
    return form.findChild<DecoderWindow*>("DecoderWindow");
}

bool DecodeAndWait(DecoderWindow& window)
{
    QSignalSpy ended(&window, &DecoderWindow::DecodeEnded);
    window.RunButton->click();
    return ended.wait(20000);
}

void Choose(QComboBox* box, const QVariant& data)
{
    const int at = box->findData(data);
    QVERIFY2(at >= 0, qPrintable(data.toString()));
    box->setCurrentIndex(at);
}
}  // namespace

class DecoderWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The test's own settings: none remembered yet.
        QSettings(QSettings::UserScope, "tavrel", "decoder").clear();
    }

    void decodeFilterClickExportAndRemember()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        form.Logic().screen.Current.samples = EmulatedAnalyzer::Signals(1, 3);
        form.Logic().screen.Current.sampling.timeBase = TimeBase{1, 3};
        Controls(form).Edit[2]->setText("RX");

        DecoderWindow* window = OpenFromMenu(form);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());

        // uart: its rx input found the channel named "RX" by itself.
        Choose(window->DecoderBox, "uart");
        QCOMPARE(window->ChannelBoxes.at("rx")->currentData().toInt(), 2);
        QCOMPARE(window->ChannelBoxes.at("rx")->currentText(), QString("D3 (RX)"));
        QVERIFY(qobject_cast<QSpinBox*>(window->OptionEditors.at("baudrate")));
        QCOMPARE(qobject_cast<QComboBox*>(window->OptionEditors.at("parity"))->currentText(), QString("none"));

        QVERIFY(DecodeAndWait(*window));
        QVERIFY(!window->Running());
        const int all = window->Annotations().rowCount();
        QVERIFY(all > 1000);
        QCOMPARE(window->Status->text(), QString::fromUtf8("%1 条注释").arg(all));
        QCOMPARE(window->Progress->value(), SAMPLE_COUNT);

        // Filter by row, then search the texts.
        Choose(window->RowFilter, "uart-1: RX");
        const int dataRows = window->ShownAnnotations().rowCount();
        QVERIFY(dataRows > 0 && dataRows < all);
        window->Search->setText("6C");  // 'l', twice in "Tavrel logic"
        QVERIFY(window->ShownAnnotations().rowCount() >= 2);
        for (int r = 0; r < window->ShownAnnotations().rowCount(); ++r)
            QCOMPARE(window->ShownAnnotations().index(r, AnnotationTableModel::Text).data().toString(), QString("6C"));

        // A click on a row brings the main view to its start.
        const QModelIndex second = window->ShownAnnotations().index(1, AnnotationTableModel::Text);
        const int start = static_cast<int>(second.data(AnnotationTableModel::StartSampleRole).toULongLong());
        QVERIFY(start > 0);
        window->Table->scrollTo(second);
        QTest::mouseClick(window->Table->viewport(), Qt::LeftButton, {}, window->Table->visualRect(second).center());
        QCOMPARE(Controls(form).ScrollBar1->value(), start);
        QVERIFY(Controls(form).Label7->text().startsWith(QString::fromUtf8("起始位置:%1 ").arg(start)));

        // With the overview open, the clicked annotation is marked there by cursors A and B.
        OverviewWindow* overview = OverviewWindow::ShowFor(screen, form);
        QVERIFY(QTest::qWaitForWindowExposed(overview));
        const QModelIndex first = window->ShownAnnotations().index(0, AnnotationTableModel::Text);
        window->Table->scrollTo(first);
        QTest::mouseClick(window->Table->viewport(), Qt::LeftButton, {}, window->Table->visualRect(first).center());
        QCOMPARE(overview->CursorA(), std::optional<int>(static_cast<int>(
                                          first.data(AnnotationTableModel::StartSampleRole).toULongLong())));
        QCOMPARE(overview->CursorB(), std::optional<int>(static_cast<int>(
                                          first.data(AnnotationTableModel::EndSampleRole).toULongLong())));
        overview->close();

        // CSV of the rows shown.
        const QString csv = QDir::temp().filePath("tavrel-decoder-window-test.csv");
        QString error;
        QVERIFY(window->ExportCsv(csv, &error));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + window->ShownAnnotations().rowCount());
        QCOMPARE(lines[0], QString("start_sample,end_sample,start_us,end_us,row,text"));
        QVERIFY(lines[1].startsWith(QString::number(
            window->ShownAnnotations().index(0, 0).data(AnnotationTableModel::StartSampleRole).toULongLong())));
        QVERIFY(lines[1].endsWith(",uart-1: RX,6C"));
        file.remove();
        QVERIFY(!window->ExportCsv("/nonexistent-folder/x.csv", &error));
        QVERIFY(!error.isEmpty());

        // A new capture on screen is decoded again with the same set-up.
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        form.Logic().screen.Current.samples = EmulatedAnalyzer::Signals(1, 6);
        screen.CaptureReplaced();
        QVERIFY(ended.wait(20000));
        QVERIFY(window->Annotations().rowCount() > 0);
        QVERIFY(window->Annotations().rowCount() != all);

        // Opened again, the window shows the set-up last run.
        delete window;
        window = OpenFromMenu(form);
        QCOMPARE(window->DecoderBox->currentData().toString(), QString("uart"));
        QCOMPARE(window->ChannelBoxes.at("rx")->currentData().toInt(), 2);
    }

    void decoderErrorIsShownAndTheWindowGoesOn()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.Logic().screen.Current.samples = EmulatedAnalyzer::Signals(1, 3);
        form.Logic().screen.Current.sampling.timeBase = TimeBase{1, 3};
        DecoderWindow* window = OpenFromMenu(form);

        // i2c with its SDA left unmapped.
        Choose(window->DecoderBox, "i2c");
        Choose(window->ChannelBoxes.at("scl"), 4);
        Choose(window->ChannelBoxes.at("sda"), -1);
        QVERIFY(DecodeAndWait(*window));
        QCOMPARE(window->Status->text(),
                 QString::fromUtf8("解码出错：protocol decoder 'i2c' needs its channel 'sda' (SDA), which is not mapped"));
        QCOMPARE(window->Annotations().rowCount(), 0);
        QVERIFY(window->RunButton->isEnabled());

        // Mapped, the emulated I2C write decodes.
        Choose(window->ChannelBoxes.at("sda"), 6);
        QVERIFY(DecodeAndWait(*window));
        window->Search->setText("Address write: 50");
        QCOMPARE(window->ShownAnnotations().rowCount(), 1);
    }
};

QTEST_MAIN(DecoderWindowTest)
#include "test_decoder_window.moc"

// The decoder window on the emulated capture: opened from the picture's menu, a decode in the
// decoder process, the table filtered, searched and sorted, a click that moves the main view, CSV
// export, a refused set-up, channels assigned by their names, the set-up remembered; and the
// test decoders (tests/decode/decoders) that never return, flood or crash: each stopped by
// "取消", by closing the window or the program, or reported, while the window goes on. The table
// in time order and tall enough for fifteen rows, the UART text joined in the text view and a
// phrase found there, and results that go when another decoder is chosen.
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "AnnotationTableModel.h"
#include "CaptureFiles.h"
#include "NumberText.h"
#include "CliCommands.h"
#include "Units.h"
#include "WindowTexts.h"
#include "tests/support/AnalyzerOnBus.h"
#include "OverviewCanvas.h"
#include "AnnotationTextView.h"
#include "DecoderWindow.h"
#include "OverviewWindow.h"
#include "ProgramSettings.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "support/DecoderWindowMenu.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"
#include "tests/decode/DecodeTestSupport.h"

namespace {
const bool offscreen = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();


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

void EmulatedCaptureOn(TForm1& form)
{
    PutSamples(form.Logic().screen, EmulatedAnalyzer::Signals(1, 3), EMULATED_SETTING);
}

// The decoder window on the emulated capture, the UART text on D3 decoded (115200 baud 8N1).
DecoderWindow* DecodeEmulatedUart(TForm1& form)
{
    EmulatedCaptureOn(form);
    DecoderWindow* window = OpenFromMenu(form);
    Choose(window->DecoderBox, "uart");
    Choose(window->ChannelBoxes.at("rx"), 2);
    qobject_cast<QSpinBox*>(window->OptionEditors.at("baudrate"))->setValue(115200);
    if (!DecodeAndWait(*window))
        return nullptr;
    return window;
}

// Starts a test decoder on D1 and waits until its decoder process runs; its process ids.
std::vector<pid_t> StartTestDecoder(DecoderWindow& window, const char* id)
{
    Choose(window.DecoderBox, id);
    Choose(window.ChannelBoxes.at("data"), 0);
    window.RunButton->click();
    std::vector<pid_t> children;
    WithinBound(std::chrono::seconds(10), [&] { return !(children = DecoderProcesses()).empty(); });
    return children;
}
}  // namespace

class DecoderWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The test's own settings: none remembered yet, neither in the settings file nor in the
        // decoder window's old file of its own.
        QSettings(QSettings::UserScope, "tavrel", "tavrel").clear();
        QSettings(QSettings::UserScope, "tavrel", "decoder").clear();
    }

    // A set-up follows a new capture only where its channels are found there again by name, and a
    // rate where it had one: a file whose channels are named otherwise is not decoded by position,
    // nor one without a rate at a made-up rate. The same names, moved, are followed.
    void aSetUpFollowsOnlyACaptureItFits()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        DecoderWindow* window = DecodeEmulatedUart(form);
        QVERIFY(window);
        QCOMPARE(screen.DecoderRuns().size(), std::size_t{1});
        QTemporaryDir dir;
        int files = 0;
        const auto open = [&](std::vector<std::string> names, bool withRate) {
            LogicData data = ReadBackData(EmulatedAnalyzer::Signals(1, 3), DefaultChannelNames(), EMULATED_SETTING);
            data.channelNames = std::move(names);
            if (!withRate)
                data.sampling.reset();
            const std::string path = dir.filePath(QString::number(++files) + ".sr").toStdString();
            QVERIFY(SaveLogicData(data, path, CaptureFormat::SigrokSession).Ok());
            form.OpenCaptureFile(QString::fromStdString(path));
        };

        open({"CH0", "CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7"}, true);
        QVERIFY(!window->Running());
        QCOMPARE(window->Status->text(), QString::fromUtf8("未重新解码：新的采集中没有通道 “D3”"));
        QCOMPARE(window->Annotations().rowCount(), 0);
        QVERIFY(screen.DecoderRuns().empty());

        // D3 at another place: decoded there, as the last run's D3.
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        open({"D3", "D1", "D2", "D0", "D4", "D5", "D6", "D7"}, true);
        QVERIFY(ended.wait(20000) || !ended.isEmpty());
        QCOMPARE(window->ChannelBoxes.at("rx")->currentData().toInt(), 0);

        open({"D3", "D1", "D2", "D0", "D4", "D5", "D6", "D7"}, false);
        QCOMPARE(window->Status->text(), QString::fromUtf8("未重新解码：新的采集没有采样率"));
        QVERIFY(screen.DecoderRuns().empty());
        window->close();
    }

    void decodeFilterClickExportAndRemember()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        ShowEmulatedCapture(form);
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
        const Outcome exported = window->ExportCsv(csv);
        QVERIFY2(exported.Ok(), exported.error.c_str());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + window->ShownAnnotations().rowCount());
        QCOMPARE(lines[0], QString("start_sample,end_sample,start_us,end_us,row,text"));
        QVERIFY(lines[1].startsWith(QString::number(
            window->ShownAnnotations().index(0, 0).data(AnnotationTableModel::StartSampleRole).toULongLong())));
        QVERIFY(lines[1].endsWith(",uart-1: RX,6C"));
        file.remove();
        const Outcome refused = window->ExportCsv("/nonexistent-folder/x.csv");
        QVERIFY(!refused.Ok());
        QVERIFY(!refused.error.empty());

        // A new capture on screen is decoded again with the same set-up.
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        PutSamples(form.Logic().screen, EmulatedAnalyzer::Signals(1, 6), EMULATED_SETTING);
        QVERIFY(ended.wait(20000));
        QVERIFY(window->Annotations().rowCount() > 0);
        QVERIFY(window->Annotations().rowCount() != all);

        // Opened again, the window shows the set-up last run.
        delete window;
        window = OpenFromMenu(form);
        QCOMPARE(window->DecoderBox->currentData().toString(), QString("uart"));
        QCOMPARE(window->ChannelBoxes.at("rx")->currentData().toInt(), 2);
    }

    // The finished run goes to the screen model, shared with the table, and the overview draws its
    // rows; a run again takes its place, a new capture clears it until it is decoded again.
    void aFinishedRunIsSharedWithTheOverview()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        EmulatedCaptureOn(form);
        DecoderWindow* window = OpenFromMenu(form);
        QVERIFY(window);
        Choose(window->DecoderBox, "uart");
        Choose(window->ChannelBoxes.at("rx"), 2);
        Choose(window->ChannelBoxes.at("tx"), -1);
        QVERIFY(DecodeAndWait(*window));
        QCOMPARE(screen.DecoderRuns().size(), std::size_t{1});
        const DecoderRun& run = screen.DecoderRuns().front();
        QCOMPARE(run.label, std::string("uart (RX=D3)"));
        QVERIFY(run.annotations.get() == &window->Annotations().Annotations());  // one store for both windows

        OverviewWindow* overview = OverviewWindow::ShowFor(screen, form);
        overview->resize(1000, 560);
        QVERIFY(QTest::qWaitForWindowExposed(overview));
        OverviewCanvas& canvas = *overview->Canvas;
        QStringList labels;
        for (const DecodedRow& row : canvas.DecodedRows())
            labels << row.label;
        QVERIFY2(labels.contains("uart: RX"), qPrintable(labels.join(",")));
        // "Tavrel logic" as bytes: zoomed to its first ones, their texts are written.
        const DecodedRow& rx = canvas.DecodedRows()[static_cast<std::size_t>(labels.indexOf("uart: RX"))];
        const std::uint32_t firstByte = rx.annotations.front();
        canvas.SetRange(static_cast<int>(rx.store->Start(firstByte)), 1500);
        screen.PlaceCursors(static_cast<int>(rx.store->Start(firstByte)), static_cast<int>(rx.store->End(firstByte)));
        const QImage picture = overview->Picture();
        QVERIFY2(canvas.DecodedTexts().contains("54"), qPrintable(canvas.DecodedTexts().join(",")));
        // TAVREL_OVERVIEW_DECODED_SCREENSHOT=docs/overview-decoded.png keeps the picture for the README.
        if (const QString shot = qEnvironmentVariable("TAVREL_OVERVIEW_DECODED_SCREENSHOT"); !shot.isEmpty())
            QVERIFY(picture.save(shot));

        // Decoded again: one run still, in the place of the last.
        QVERIFY(DecodeAndWait(*window));
        QCOMPARE(screen.DecoderRuns().size(), std::size_t{1});
        // A new capture clears the run; the window decodes it again and publishes that.
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        TakeAgain(screen);
        QVERIFY(screen.DecoderRuns().empty());
        QVERIFY(ended.wait(20000));
        QCOMPARE(screen.DecoderRuns().size(), std::size_t{1});
        QVERIFY(!canvas.DecodedRows().empty());
        overview->close();
    }

    // A decoder added from the overview: its button opens the decoder window, whose run puts its
    // rows under the overview's traces.
    void theOverviewAddsADecoder()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        EmulatedCaptureOn(form);
        OverviewWindow* overview = OverviewWindow::ShowFor(screen, form);
        QVERIFY(QTest::qWaitForWindowExposed(overview));
        QVERIFY(!form.findChild<DecoderWindow*>("DecoderWindow"));
        overview->AddDecoderButton->click();
        DecoderWindow* window = form.findChild<DecoderWindow*>("DecoderWindow");
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(WaitForList(window));
        Choose(window->DecoderBox, "uart");
        Choose(window->ChannelBoxes.at("rx"), 2);
        QVERIFY(DecodeAndWait(*window));
        QVERIFY(!overview->Canvas->DecodedRows().empty());
        // Asked again, the same window comes back.
        overview->AddDecoderButton->click();
        QCOMPARE(form.findChildren<DecoderWindow*>("DecoderWindow").size(), 1);
        overview->close();
    }

    void decoderErrorIsShownAndTheWindowGoesOn()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        ShowEmulatedCapture(form);
        DecoderWindow* window = OpenFromMenu(form);

        // i2c with its SDA "（不接）" is refused and nothing runs; so is uart with neither RX nor TX.
        Choose(window->DecoderBox, "i2c");
        Choose(window->ChannelBoxes.at("scl"), 4);
        Choose(window->ChannelBoxes.at("sda"), -1);
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        window->RunButton->click();
        QVERIFY(!window->Running());
        QCOMPARE(window->Status->text(), QString::fromUtf8("未解码：i2c 的必需通道 SDA 未接"));
        Choose(window->ChannelBoxes.at("scl"), -1);
        window->RunButton->click();
        QCOMPARE(window->Status->text(), QString::fromUtf8("未解码：i2c 的必需通道 SCL、SDA 未接"));
        Choose(window->DecoderBox, "uart");
        Choose(window->ChannelBoxes.at("rx"), -1);
        Choose(window->ChannelBoxes.at("tx"), -1);
        window->RunButton->click();
        QCOMPARE(window->Status->text(), QString::fromUtf8("未解码：uart 的通道 RX、TX 都未接，至少要接一个"));
        QVERIFY(DecoderProcesses().empty());
        QCOMPARE(ended.count(), 0);
        QCOMPARE(window->Annotations().rowCount(), 0);
        QVERIFY(window->RunButton->isEnabled());

        // The window's own process runs no decoder: no Python, no decoder library in it.
        QCOMPARE(QString::fromStdString(DecoderLibrariesInThisProcess()), QString());

        Choose(window->DecoderBox, "i2c");
        Choose(window->ChannelBoxes.at("scl"), 4);

        // Mapped, the emulated I2C write decodes.
        Choose(window->ChannelBoxes.at("sda"), 6);
        QVERIFY(DecodeAndWait(*window));
        window->Search->setText("Address write: 50");
        QCOMPARE(window->ShownAnnotations().rowCount(), 1);
    }

    // Named like a decoder's channels, capture channels are assigned in the lists when the window
    // opens and when the names change, over a set-up saved by an earlier run.
    void channelsNamedLikeTheDecodersAreAssigned()
    {
        {
            ProgramSettings settings;
            settings.SetLastDecoder("spi");
            settings.SetDecoderChannel("spi", "cs", 5);
            settings.SetDecoderChannel("spi", "clk", 6);
            settings.SetDecoderChannel("spi", "miso", 3);
        }
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        EmulatedCaptureOn(form);
        const MainControls controls(form);
        QLineEdit* const* notes = controls.Edit;
        notes[0]->setText("CS#");
        notes[1]->setText("SCLK");
        notes[2]->setText("MOSI");

        DecoderWindow* window = OpenFromMenu(form);
        QCOMPARE(window->DecoderBox->currentData().toString(), QString("spi"));
        const auto shown = [&](const char* id) { return window->ChannelBoxes.at(id)->currentData().toInt(); };
        QCOMPARE(shown("cs"), 0);
        QCOMPARE(shown("clk"), 1);
        QCOMPARE(shown("mosi"), 2);
        QCOMPARE(shown("miso"), 3);  // no channel is named like it: the saved choice
        QCOMPARE(window->ChannelBoxes.at("clk")->currentText(), QString("D2 (SCLK)"));

        notes[0]->clear();  // D1
        notes[4]->setText("cs");
        TakeAgain(screen);
        QCOMPARE(shown("cs"), 4);
        QCOMPARE(window->ChannelBoxes.at("cs")->currentText(), QString("D5 (cs)"));
        QCOMPARE(shown("clk"), 1);
    }

    // "取消" stops a decoder that never returns and one that floods: the window is told and its
    // decoder process is gone within a second.
    void cancelStopsADecoderThatNeverReturnsOrFloods()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        EmulatedCaptureOn(form);
        DecoderWindow* window = OpenFromMenu(form);
        for (const char* id : {"tavrel_endless", "tavrel_floods"}) {
            const std::vector<pid_t> children = StartTestDecoder(*window, id);
            QVERIFY2(children.size() == 1, id);
            QTest::qWait(300);
            QVERIFY(window->Running());
            QVERIFY(!window->RunButton->isEnabled());

            QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
            QElapsedTimer clock;
            clock.start();
            window->CancelButton->click();
            QVERIFY2(ended.count() == 1 || ended.wait(1000), id);
            QVERIFY2(clock.elapsed() < 1000, id);
            QVERIFY2(!ProcessRuns(children[0]), id);
            QVERIFY(window->Status->text().startsWith(QString::fromUtf8("已取消：")));
            QVERIFY(window->RunButton->isEnabled());
        }
    }

    // The window opens with room for fifteen rows of the table, which lists the annotations in time
    // order, bits among them; a click on a header sorts, and times read as the main window's.
    void theTableShowsFifteenRowsInTimeOrder()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        DecoderWindow* window = DecodeEmulatedUart(form);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const int rowHeight = window->Table->verticalHeader()->defaultSectionSize();
        QVERIFY2(window->Table->viewport()->height() >= DecoderWindow::SHOWN_ROWS * rowHeight,
                 qPrintable(QString("%1 px for rows of %2 px").arg(window->Table->viewport()->height()).arg(rowHeight)));

        const QAbstractItemModel& shown = window->ShownAnnotations();
        const auto sample = [&](int row, int role) { return shown.index(row, 0).data(role).toULongLong(); };
        QVERIFY(shown.rowCount() > 1000);
        QStringList rowNames;
        for (int r = 1; r < shown.rowCount(); ++r) {
            const auto before = std::pair(sample(r - 1, AnnotationTableModel::StartSampleRole),
                                          sample(r - 1, AnnotationTableModel::EndSampleRole));
            const auto now = std::pair(sample(r, AnnotationTableModel::StartSampleRole),
                                       sample(r, AnnotationTableModel::EndSampleRole));
            QVERIFY2(before <= now, qPrintable(QString("row %1").arg(r)));
            rowNames.append(shown.index(r, AnnotationTableModel::Row).data().toString());
        }
        QVERIFY(rowNames.contains("uart-1: RX bits"));
        QCOMPARE(window->Table->horizontalHeader()->sortIndicatorSection(), int(AnnotationTableModel::StartTime));

        // A click on the start time's header turns the order round.
        const QHeaderView* header = window->Table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(AnnotationTableModel::StartTime) + 5, header->height() / 2));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(sample(0, AnnotationTableModel::StartSampleRole) > sample(shown.rowCount() - 1, AnnotationTableModel::StartSampleRole));

        // Times as the overview writes them: scaled to the value ("18.67 µs", "2.085333 ms"), the
        // locale's separator, no group separator, within a sample of the capture's real period.
        const QString point = QLocale::system().decimalPoint();
        const QRegularExpression timeForm("^[0-9]+" + QRegularExpression::escape(point) + "[0-9]+ (µs|ms|s)$");
        const double periodUs = screen.Recording()->RealPeriodUs();
        for (const int r : {0, shown.rowCount() - 1}) {
            const QString time = shown.index(r, AnnotationTableModel::StartTime).data().toString();
            QVERIFY2(timeForm.match(time).hasMatch(), qPrintable(time));
            const ParsedValue parsed = ParseQuantity(QString(time).replace(point, ".").toStdString(), Quantity::Time);
            QVERIFY(parsed.Ok());
            QVERIFY(std::abs(parsed.value * 1e6 - static_cast<double>(sample(r, AnnotationTableModel::StartSampleRole)) * periodUs) <=
                    periodUs / 2);
        }
    }

    // The text view joins the UART bytes into the emulator's lines; a phrase is found across
    // annotations, selected, and the main view and the cursors go to its annotations.
    void theTextViewFindsAPhrase()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        DecoderWindow* window = DecodeEmulatedUart(form);
        QVERIFY(window);
        AnnotationTextView* page = window->TextPage;
        window->Views->setCurrentWidget(page);
        QCOMPARE(page->RowBox->currentText(), QString("uart-1: RX"));
        const QString line = "Tavrel logic analyzer emulator: the quick brown fox jumps over 13 lazy dogs";
        const QStringList lines = page->Text->toPlainText().split('\n');
        QVERIFY2(lines.count(line) >= 2, qPrintable(page->Text->toPlainText().left(200)));

        page->Search->setText("BROWN fox");
        QVERIFY(page->Found());
        QCOMPARE(page->Text->textCursor().selectedText(), QString("brown fox"));
        QVERIFY(page->NotFound->text().isEmpty());
        // The 'b' and the 'x': the table's UART data annotations with those texts.
        const AnnotationTableModel& table = window->Annotations();
        int first = -1, last = -1;
        for (int r = 0; r < table.rowCount() && last < 0; ++r) {
            if (table.RowName(r) != "uart-1: RX")
                continue;
            const QString text = table.index(r, AnnotationTableModel::Text).data().toString();
            const qulonglong start = table.index(r, 0).data(AnnotationTableModel::StartSampleRole).toULongLong();
            if (text == "62" && first < 0 && static_cast<int>(start) > 0)
                first = static_cast<int>(start);
            if (text == "78" && first >= 0)
                last = static_cast<int>(table.index(r, 0).data(AnnotationTableModel::EndSampleRole).toULongLong());
        }
        QVERIFY(first > 0 && last > first);
        QCOMPARE(screen.CursorA(), std::optional<int>(first));
        QCOMPARE(screen.CursorB(), std::optional<int>(last));
        QCOMPARE(Controls(form).ScrollBar1->value(), first);

        // Enter: the next one, in the text's second line.
        const std::size_t firstOffset = page->Found()->offset;
        QTest::keyClick(page->Search, Qt::Key_Return);
        QVERIFY(page->Found() && page->Found()->offset > firstOffset);
        QVERIFY(*screen.CursorA() > last);

        page->Search->setText("brown cat");
        QVERIFY(!page->Found());
        QCOMPARE(page->NotFound->text(), QString::fromUtf8("未找到"));
        QVERIFY(page->Text->textCursor().selectedText().isEmpty());

        // A new decode marks the phrase in the new text but leaves the view and cursors alone.
        page->Search->setText("fox");
        screen.PlaceCursors(1, 2);
        QVERIFY(DecodeAndWait(*window));
        QVERIFY(page->Found());
        QCOMPARE(page->Text->textCursor().selectedText(), QString("fox"));
        QCOMPARE(screen.CursorA(), std::optional<int>(1));
        QCOMPARE(screen.CursorB(), std::optional<int>(2));
    }

    // Results belong to the decoder that made them: choosing another clears the table and the
    // text, and a run of the decoder no longer chosen shows nothing when it ends.
    void anotherDecoderClearsTheResults()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        DecoderWindow* window = DecodeEmulatedUart(form);
        QVERIFY(window);
        QVERIFY(window->Annotations().rowCount() > 1000);
        Choose(window->RowFilter, "uart-1: RX");
        window->Views->setCurrentWidget(window->TextPage);
        QVERIFY(!window->TextPage->Text->toPlainText().isEmpty());

        Choose(window->DecoderBox, "spi");
        QCOMPARE(window->Annotations().rowCount(), 0);
        QCOMPARE(window->ShownAnnotations().rowCount(), 0);
        QCOMPARE(window->RowFilter->count(), 1);
        QCOMPARE(window->TextPage->RowBox->count(), 0);
        QVERIFY(window->TextPage->Text->toPlainText().isEmpty());
        QVERIFY(window->Status->text().isEmpty());
        Choose(window->DecoderBox, "uart");
        QCOMPARE(window->Annotations().rowCount(), 0);

        // A run under way when another decoder is chosen.
        StartTestDecoder(*window, "tavrel_floods");
        QTest::qWait(300);
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        Choose(window->DecoderBox, "uart");
        QVERIFY(ended.count() == 1 || ended.wait(2000));
        QCOMPARE(window->Annotations().rowCount(), 0);
        QVERIFY(window->Status->text().isEmpty());
        QVERIFY(window->RunButton->isEnabled());
        QVERIFY(DecoderProcesses().empty());
    }

    // A decoder that aborts its process, or ends it early: one line, and the next run works.
    void aCrashIsOneLineAndTheWindowGoesOn()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        EmulatedCaptureOn(form);
        DecoderWindow* window = OpenFromMenu(form);
        Choose(window->DecoderBox, "tavrel_aborts");
        Choose(window->ChannelBoxes.at("data"), 2);
        QVERIFY(DecodeAndWait(*window));
        QCOMPARE(window->Status->text(), QString::fromUtf8("解码出错：解码进程崩溃，被 SIGABRT (Aborted) 终止"));

        // One that ends its process with status 0 before the end of the run, and one that writes
        // into the records: each a line, never a run that looks finished.
        const std::pair<const char*, const char*> early[] = {
            {"tavrel_exits", "解码出错：解码进程意外结束：the decoder process ended without finishing the run (exit status 0)"},
            {"tavrel_garbage", "解码出错：解码进程意外结束：the decoder process wrote a line that is no record of a run: "},
        };
        for (const auto& [id, line] : early) {
            Choose(window->DecoderBox, id);
            Choose(window->ChannelBoxes.at("data"), 2);
            QVERIFY(DecodeAndWait(*window));
            QVERIFY2(window->Status->text().startsWith(QString::fromUtf8(line)), qPrintable(window->Status->text()));
        }

        Choose(window->DecoderBox, "uart");
        Choose(window->ChannelBoxes.at("rx"), 2);
        QVERIFY(DecodeAndWait(*window));
        QVERIFY(window->Annotations().rowCount() > 1000);
        QCOMPARE(window->Status->text(), QString::fromUtf8("%1 条注释").arg(window->Annotations().rowCount()));
    }

    // A flood fills the window's store to its bound, the run stops and says so, and everything
    // kept is searched and sorted, the times by their sample numbers.
    void aFloodStopsAtTheBoundAndWhatIsKeptIsSearchedAndSorted()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        EmulatedCaptureOn(form);
        DecoderWindow* window = OpenFromMenu(form);
        window->AnnotationLimit = 20000;
        Choose(window->DecoderBox, "tavrel_floods");
        Choose(window->ChannelBoxes.at("data"), 0);
        QVERIFY(DecodeAndWait(*window));
        QCOMPARE(window->Status->text(),
                 QString::fromUtf8("已达上限：只保留前 20000 条注释（最多 20000 条、256 MB 文字），解码已停止"));
        QCOMPARE(window->Annotations().rowCount(), 20000);
        QVERIFY(DecoderProcesses().empty());

        window->Search->setText("FLOOD 019999");
        QCOMPARE(window->ShownAnnotations().rowCount(), 1);
        window->Search->setText("");
        QCOMPARE(window->ShownAnnotations().rowCount(), 20000);

        const auto shownStart = [&](int row) {
            return window->ShownAnnotations().index(row, 0).data(AnnotationTableModel::StartSampleRole).toULongLong();
        };
        window->Table->sortByColumn(AnnotationTableModel::StartTime, Qt::DescendingOrder);
        QCOMPARE(shownStart(0), 19999ull);
        QCOMPARE(shownStart(19999), 0ull);
        window->Table->sortByColumn(AnnotationTableModel::Text, Qt::AscendingOrder);
        QCOMPARE(window->ShownAnnotations().index(0, AnnotationTableModel::Text).data().toString(), QString("flood 000000 xxxx"));
        QCOMPARE(shownStart(1), 1ull);
    }

    // Closing the decoder window stops its run; closing the program ends a run that never would,
    // within two seconds, and leaves no decoder process.
    void closingTheWindowOrTheProgramEndsTheRun()
    {
        InProcessUsb usb;
        ScreenModel screen;
        auto* form = new TForm1(screen, &usb);
        AddDecoderWindowAction(screen, *form, *form->PictureMenu());
        EmulatedCaptureOn(*form);
        DecoderWindow* window = OpenFromMenu(*form);
        std::vector<pid_t> children = StartTestDecoder(*window, "tavrel_endless");
        QCOMPARE(children.size(), std::size_t{1});
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        window->close();
        QVERIFY(ended.wait(1000));
        QVERIFY(!ProcessRuns(children[0]));

        window->show();
        children = StartTestDecoder(*window, "tavrel_endless");
        QCOMPARE(children.size(), std::size_t{1});
        QElapsedTimer clock;
        clock.start();
        delete form;
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(WithinBound(std::chrono::milliseconds(2000) - std::chrono::milliseconds(clock.elapsed()),
                            [&] { return !ProcessRuns(children[0]); }));
    }

    // A recording longer and wider than the main window's view: the decoder reads channel 12, found
    // by its name in the file, past the first segment; a click on a row shows the segment holding it.
    void decodesTheWholeRecordingOnAnyChannel()
    {
        constexpr int SAMPLES = 100000, TEXT_AT = 50000, RX = 11;
        constexpr double BIT = 1e6 / 115200;  // samples a bit at 1 MHz
        LogicData data;
        data.unitSize = 2;
        data.units.assign(std::size_t{SAMPLES} * 2, 0);
        data.channelNames = DefaultChannelNameList(16);
        data.channelNames[RX] = "RX";
        data.sampling = SamplingSetting{1.0, std::nullopt};
        // 8N1, least significant bit first, idle high.
        std::vector<bool> bits;
        for (const char c : std::string("hi")) {
            bits.push_back(false);
            for (int b = 0; b < 8; ++b)
                bits.push_back((c >> b) & 1);
            bits.push_back(true);
        }
        std::vector<bool> line(SAMPLES, true);
        for (std::size_t k = 0; k < bits.size(); ++k)
            for (auto i = static_cast<int>(TEXT_AT + k * BIT); i < static_cast<int>(TEXT_AT + (k + 1) * BIT); ++i)
                line[i] = bits[k];
        for (int i = 0; i < SAMPLES; ++i)
            data.units[i * 2 + RX / 8] = static_cast<std::uint8_t>(line[i] << (RX % 8));
        QTemporaryDir dir;
        const std::string path = dir.filePath("wide.sr").toStdString();
        QVERIFY(SaveLogicData(data, path, CaptureFormat::SigrokSession).Ok());

        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        form.OpenCaptureFile(QString::fromStdString(path));
        DecoderWindow* window = OpenFromMenu(form);
        QVERIFY(window);
        Choose(window->DecoderBox, "uart");
        QCOMPARE(window->ChannelBoxes.at("rx")->count(), 1 + 16);
        QCOMPARE(window->ChannelBoxes.at("rx")->currentData().toInt(), RX);
        QCOMPARE(window->ChannelBoxes.at("rx")->currentText(), QString("D12 (RX)"));
        qobject_cast<QSpinBox*>(window->OptionEditors.at("baudrate"))->setValue(115200);
        QVERIFY(DecodeAndWait(*window));
        QCOMPARE(window->Progress->value(), SAMPLES);

        Choose(window->RowFilter, "uart-1: RX");
        window->Search->setText("69");  // 'i'
        QCOMPARE(window->ShownAnnotations().rowCount(), 1);
        const QModelIndex second = window->ShownAnnotations().index(0, AnnotationTableModel::Text);
        const int start = static_cast<int>(second.data(AnnotationTableModel::StartSampleRole).toULongLong());
        QVERIFY(start > TEXT_AT + 10 * BIT && start < TEXT_AT + 12 * BIT);  // after the start bit of 'i'
        window->Table->scrollTo(second);
        QTest::mouseClick(window->Table->viewport(), Qt::LeftButton, {}, window->Table->visualRect(second).center());
        QVERIFY(screen.SegmentStart() > 0);
        QCOMPARE(screen.SegmentStart() + Controls(form).ScrollBar1->value(), start);
        QVERIFY(Controls(form).Label7->text().startsWith(QString::fromUtf8("起始位置:%1 ").arg(start)));
        QCOMPARE(screen.CursorA(), std::optional<int>(start));
    }
    // One rule times a sample everywhere: a file with a rate at its rate, a file without one at
    // the operator's period (the initial 0.66 µs), which every window that shows times names. Each
    // window's time of a span of samples, divided by the span, gives the same period.
    void everyWindowTimesASampleAlike_data()
    {
        QTest::addColumn<bool>("withRate");
        QTest::addColumn<double>("periodUs");
        QTest::newRow("a file at 2 us") << true << 2.0;
        QTest::newRow("a file without a rate") << false << INITIAL_PERIOD_US;
    }
    void everyWindowTimesASampleAlike()
    {
        QFETCH(bool, withRate);
        QFETCH(double, periodUs);
        // D1 high from sample 1000 for 250 samples: two edges, one pulse.
        constexpr int RISE = 1000, HIGH = 250;
        LogicData data;
        data.units.assign(4000, 0);
        std::fill(data.units.begin() + RISE, data.units.begin() + RISE + HIGH, 1);
        data.channelNames = DefaultChannelNameList(8);
        if (withRate)
            data.sampling = SamplingSetting{2.0, std::nullopt};
        QTemporaryDir dir;
        const std::string path = dir.filePath("pulse.sr").toStdString();
        QVERIFY(SaveLogicData(data, path, CaptureFormat::SigrokSession).Ok());

        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AttachOverview(screen, form, *form.PictureMenu());
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        form.OpenCaptureFile(QString::fromStdString(path));

        // A time text ("2000.00us", "500.0 µs") over a number of samples: µs per sample.
        const auto perSample = [](const QString& time, int samples) {
            const ParsedValue value = ParseQuantity(time.trimmed().toStdString(), Quantity::Time);
            return value.Ok() ? value.value * 1e6 / samples : -1;
        };
        const QString note = QString::fromStdString(RatelessNote(INITIAL_PERIOD_US, "."));
        const auto samePeriod = [&](const char* where, double got) {
            QVERIFY2(std::abs(got - periodUs) < 1e-9 * periodUs, qPrintable(QString("%1: %2").arg(where).arg(got)));
        };

        // The main window's label: where its view starts.
        screen.MoveMainView(RISE);
        const QString label = Controls(form).Label7->text();
        QVERIFY2(label.startsWith(QString("起始位置:%1  时间为:").arg(RISE)), qPrintable(label));
        samePeriod("main label", perSample(label.section(QString::fromUtf8("时间为:"), 1), RISE));

        // The overview: the cursors' span, the pulse in the measurement table, and the note.
        OverviewWindow* overview = OverviewWindow::ShowFor(screen, form);
        QVERIFY(overview);
        const QString shortestHigh = overview->Table->item(0, 5)->text();
        samePeriod("measurement table", perSample(shortestHigh, HIGH));
        QCOMPARE(overview->RangeLabel->text().contains(note), !withRate);
        screen.PlaceCursors(RISE, RISE + HIGH);
        const QString readout = overview->Readout->text();
        samePeriod("overview readout", perSample(readout.section(QString::fromUtf8("Δt = "), 1).section("  ", 0, 0), HIGH));
        QImage traces(overview->Canvas->size(), QImage::Format_RGB32);
        overview->Canvas->Render(traces);
        QVERIFY(!overview->Canvas->Ruler().unit.empty());

        // The decoder window's table: the first edge's start, and the note in its status line.
        DecoderWindow* window = OpenFromMenu(form);
        QVERIFY(window);
        Choose(window->DecoderBox, "tavrel_prints");
        Choose(window->ChannelBoxes.at("data"), 0);
        QVERIFY(DecodeAndWait(*window));
        QCOMPARE(window->Annotations().rowCount(), 2);
        const QModelIndex first = window->Annotations().index(0, AnnotationTableModel::StartTime);
        QCOMPARE(first.data(AnnotationTableModel::StartSampleRole).toULongLong(), qulonglong{RISE});
        samePeriod("decoder table", perSample(first.data().toString(), RISE));
        QCOMPARE(window->Status->text().contains(note), !withRate);

        // tavrel-cli info: the period it times the file's samples at, and the note without a rate.
        AnalyzerOnBus bus;
        std::ostringstream out, err;
        CliEnvironment env{bus.usb, bus.clock, out, err, false, nullptr};
        QCOMPARE(RunCli({"info", path}, env), 0);
        const QString info = QString::fromStdString(out.str());
        const QString period = withRate ? info.section("(period ", 1).section(")", 0, 0)
                                        : info.section("timed at the set period of ", 1).section(" (", 0, 0);
        samePeriod("tavrel-cli info", perSample(period, 1));
        QCOMPARE(info.contains("none in the file; timed at the set period"), !withRate);
    }

    // The table's times follow the recording's rate; without one it counts samples, as the overview
    // does, and the exported times are left empty rather than made up.
    void tableTimesFollowTheRecordingsRate()
    {
        auto store = std::make_shared<AnnotationStore>();
        store->Add({1500, 1600, "uart-1", "uart", 0, 0, {"Data: 54", "54"}});
        AnnotationTableModel table;
        const auto cell = [&](int column) { return table.index(0, column).data().toString(); };
        table.SetAnnotations(store, 0.5);
        QCOMPARE(cell(AnnotationTableModel::StartTime), QString::fromUtf8("750.0 µs"));
        QCOMPARE(table.headerData(AnnotationTableModel::StartTime, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("开始时间"));
        QVERIFY(table.Csv({0}).contains("1500,1600,750.000,800.000,"));
        table.SetAnnotations(store, 0);
        QCOMPARE(cell(AnnotationTableModel::StartTime), QString("1500"));
        QCOMPARE(cell(AnnotationTableModel::EndTime), QString("1600"));
        QCOMPARE(table.headerData(AnnotationTableModel::StartTime, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("开始样本"));
        QVERIFY2(table.Csv({0}).contains("1500,1600,,,"), qPrintable(table.Csv({0})));
    }
};

QTEST_MAIN(DecoderWindowTest)
#include "test_decoder_window.moc"

// The file actions of the waveform picture's menu in the real window: their texts,
// shortcuts and names; saving and opening through replaced dialogs; the error box; and the
// history that outlives the program.
#include <QAction>
#include <QMimeData>
#include <QUrl>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "support/ScreenSamples.h"
#include "CaptureFiles.h"
#include "CaptureFilesMenu.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "tests/support/AnalyzerOnBus.h"
#include "tests/support/ModalCatcher.h"

namespace {

QString LastLogLine(TForm1& form)
{
    // The run log is Memo1; its last line is the newest entry.
    const QStringList lines = Controls(form).Memo1->toPlainText().split('\n');
    return lines.isEmpty() ? QString() : lines.last();
}

// Connects, takes a capture and reads it back.
void ReadBack(TForm1& form, AnalyzerOnBus& rig)
{
    form.Button2Click();
    form.Button1Click();
    // The rig's clock moves on between starting the capture and reading it back.
    rig.clock.Advance(1'000'000);
    form.Button3Click();
}

}  // namespace

// home_ lives as long as the test object, so the scratch folders stay valid for every slot.
class CaptureFilesMenuTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

private slots:
    // initTestCase runs once before the slots, so every window built here keeps its history and
    // remembered folder under home_.
    void initTestCase()
    {
        // The history and the remembered folder go to a scratch place.
        qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    }

    void actionsInThePictureMenu()
    {
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        CaptureFilesMenu& files = form.FilesMenu();
        const QList<QAction*> actions = Controls(form).ImageMenu->actions();
        const QStringList expected = {QString::fromUtf8("保存采集…"),     QString::fromUtf8("打开采集…"),
                                      QString::fromUtf8("导出为 VCD…"),   QString::fromUtf8("导出为 CSV…"),
                                      QString::fromUtf8("导出为二进制…"), QString::fromUtf8("最近的采集")};
        // The files' actions come first; the views' follow after a separator.
        QStringList texts;
        // The file actions are the first six entries of the picture menu.
        for (QAction* a : actions.mid(0, expected.size()))
            texts << a->text();
        QCOMPARE(texts, expected);
        QVERIFY(actions.size() > expected.size() && actions[expected.size()]->isSeparator());
        QCOMPARE(files.saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(files.openAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        // The save action is also added to the window itself, as a Qt shortcut only fires for an
        // action that belongs to a shown widget.
        QVERIFY(form.actions().contains(files.saveAction));
        // The last file entry opens the recent-capture submenu.
        QCOMPARE(actions[expected.size() - 1]->menu(), files.recentMenu);
        QVERIFY(!Controls(form).ImageMenu->accessibleName().isEmpty());
        QCOMPARE(files.recentMenu->accessibleName(), QString::fromUtf8("最近的采集"));
        // Every entry that is not a separator carries an object name.
        for (QAction* a : actions)
            QVERIFY2(a->isSeparator() || !a->objectName().isEmpty(), qPrintable(a->text()));
        // The window's own title and controls are as before.
        QCOMPARE(form.windowTitle(), QString::fromUtf8("USB逻辑分析仪(DEMO)"));
    }

    void saveThenOpenReplacesTheCapture()
    {
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        CaptureFilesMenu& files = form.FilesMenu();
        // The name typed in Edit[2] is saved with the capture and comes back when the file is
        // opened.
        Controls(form).Edit[2]->setText(QStringLiteral("RX"));
        ReadBack(form, rig);
        const SampleArray taken = form.Logic().screen.Picture();

        QTemporaryDir dir;
        QString askedFilter;
        // The dialog is replaced by a function that records the filter it was offered and returns
        // a path without an extension; the save adds ".sr" itself.
        files.askSaveFile = [&](const QString&, const QString&, const QString& filter) {
            askedFilter = filter;
            return dir.filePath(QStringLiteral("mine"));  // no extension typed
        };
        files.saveAction->trigger();
        QCOMPARE(askedFilter, QString::fromUtf8("sigrok 会话 (*.sr)"));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("mine.sr"))));

        // Another capture on screen; then the file comes back.
        PutSamples(form.Logic().screen, SampleArray{});
        // The picture and the name are cleared, so a later match can only come from the file.
        Controls(form).Edit[2]->clear();
        QString startFolder;
        files.askOpenFile = [&](const QString&, const QString& start, const QString&) {
            startFolder = start;
            return dir.filePath(QStringLiteral("mine.sr"));
        };
        QSignalSpy replaced(&screen, &ScreenModel::captureReplaced);
        files.openAction->trigger();
        QCOMPARE(startFolder, dir.path());  // the folder of the last save
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(form.Logic().screen.Picture(), taken);
        QCOMPARE(Controls(form).Edit[2]->text(), QStringLiteral("RX"));
        QCOMPARE(LastLogLine(form), QString::fromUtf8("已打开采集文件 ") + dir.filePath(QStringLiteral("mine.sr")));

        // A cancelled dialog does nothing.
        files.askOpenFile = [](const QString&, const QString&, const QString&) { return QString(); };
        files.openAction->trigger();
        QCOMPARE(replaced.count(), 1);
    }

    // A file dropped on the window opens as "打开采集…" opens it; anything else is not taken.
    void droppedFileOpens()
    {
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        form.show();
        QTemporaryDir dir;
        SampleArray samples{};
        samples[7] = 0x5A;
        ChannelNames names = DefaultChannelNames();
        names[2] = "RX";
        const QString path = dir.filePath(QStringLiteral("dropped.sr"));
        // The file is written directly by SaveLogicData, so the drop is tested without the menu's
        // save path.
        QVERIFY(SaveLogicData(ReadBackData(samples, names), path.toStdString(), CaptureFormat::SigrokSession).Ok());

        // Sends a drag-enter and then a drop with the given URLs; the result is whether the enter
        // was accepted.
        const auto drop = [&](const QList<QUrl>& urls) {
            QMimeData data;
            data.setUrls(urls);
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&form, &enter);
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&form, &dropped);
            return enter.isAccepted();
        };
        QSignalSpy replaced(&screen, &ScreenModel::captureReplaced);
        // A remote URL is refused, and so are two files at once, even the same file twice.
        QVERIFY(!drop({QUrl(QStringLiteral("https://example.org/x.sr"))}));
        QVERIFY(!drop({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));
        QCOMPARE(replaced.count(), 0);

        QVERIFY(drop({QUrl::fromLocalFile(path)}));
        QCOMPARE(replaced.count(), 1);
        // The dropped file's sample 7 and its name RX reach the screen, Edit[2] and the screen
        // model's names.
        QCOMPARE(form.Logic().screen.Picture()[7], std::uint8_t{0x5A});
        QCOMPARE(Controls(form).Edit[2]->text(), QStringLiteral("RX"));
        QCOMPARE(screen.Names()[2], std::string("RX"));
    }

    void exportsWriteTheirFormats()
    {
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        CaptureFilesMenu& files = form.FilesMenu();
        QTemporaryDir dir;
        struct Row {
            QAction* action;
            const char* name;
            const char* filter;
            // The expected start of the written file; the binary row's is empty, so for it only
            // the opening of the file is checked.
            const char* head;
        } rows[] = {
            {files.exportVcdAction, "e.vcd", "VCD 波形 (*.vcd)", "$version"},
            {files.exportCsvAction, "e.csv", "CSV 表格 (*.csv)", "time_us,D1,"},
            {files.exportBinaryAction, "e.bin", "二进制采样 (*.bin)", ""},
        };
        for (const Row& row : rows) {
            QString filter;
            files.askSaveFile = [&](const QString&, const QString&, const QString& f) {
                filter = f;
                return dir.filePath(QString::fromUtf8(row.name));
            };
            row.action->trigger();
            QCOMPARE(filter, QString::fromUtf8(row.filter));
            QFile file(dir.filePath(QString::fromUtf8(row.name)));
            QVERIFY2(file.open(QIODevice::ReadOnly), row.name);
            // Each export writes the file whose name the replaced dialog returned, offered with
            // that format's filter.
            QVERIFY(file.readAll().startsWith(row.head));
        }
    }

    void failedOpenShowsTheErrorBox()
    {
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        ReadBack(form, rig);
        const std::shared_ptr<const LogicData> before = form.Logic().screen.SharedRecording();
        const SampleArray beforePicture = form.Logic().screen.Picture();
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.vcd"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        file.close();
        QSignalSpy replaced(&screen, &ScreenModel::captureReplaced);
        ModalCatcher catcher;
        // The file holds text that is not VCD, so OpenPath returns false and a ModalCatcher
        // collects the one error box instead of showing it.
        QVERIFY(!form.FilesMenu().OpenPath(bad));
        QCOMPARE(catcher.boxes.size(), std::size_t{1});
        QCOMPARE(catcher.boxes[0].caption, std::string("错误"));
        QVERIFY(QString::fromStdString(catcher.boxes[0].text).contains(bad));
        QVERIFY(QString::fromStdString(catcher.boxes[0].text).contains(QStringLiteral("not a VCD file")));
        QCOMPARE(replaced.count(), 0);
        // The shared recording is still the same object, not just an equal one, so a failed open
        // replaces nothing.
        QVERIFY(form.Logic().screen.SharedRecording() == before);
        QVERIFY(form.Logic().screen.Picture() == beforePicture);
    }

    // The history cannot be written: one run-log line, no box, and the read-back is as it was.
    void historyFailureIsOneLogLine()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // XDG_DATA_HOME names a plain file, so no history folder can be made under it.
        qputenv("XDG_DATA_HOME", blocker.fileName().toUtf8());  // a file where the folder should be
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        // The variable is restored before the read-back and the write still fails, so the window
        // takes its data path while it is built.
        qputenv("XDG_DATA_HOME", dataHome);
        ModalCatcher catcher;
        ReadBack(form, rig);
        // The failed history write leaves the read-back picture equal to the analyzer's memory.
        QCOMPARE(form.Logic().screen.Picture(), rig.analyzer.Memory());
        form.FilesMenu().WaitForHistory();
        // The log line may come through the event loop, so QTRY_VERIFY keeps processing events
        // until it appears.
        QTRY_VERIFY(LastLogLine(form).startsWith(QString::fromUtf8(LOG_HISTORY_FAILED)));
        QCOMPARE(Controls(form).Memo1->toPlainText().count(QString::fromUtf8(LOG_HISTORY_FAILED)), 1);
        QVERIFY(catcher.boxes.empty());
    }

    // The history write is handed to its worker only once the window is back in its event loop,
    // after the read-back and its redraw: it never competes with them for the processor.
    void historyWriteStartsAfterTheReadBack()
    {
        // The data folder is removed, so the history starts empty and this read-back gives its
        // only entry.
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        ReadBack(form, rig);
        // Right after the read-back the write is still queued; one pass of the event loop hands it
        // over.
        QCOMPARE(form.FilesMenu().HistoryWritesNotStarted(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(form.FilesMenu().HistoryWritesNotStarted(), 0);
        form.FilesMenu().WaitForHistory();
        QCOMPARE(form.FilesMenu().Commands().Recent().size(), std::size_t{1});
    }

    // Closed after a read-back without saving, started again: the capture is in "最近的采集".
    void readBackOutlivesTheProgram()
    {
        // The first window lives in its own block and is destroyed before the second is built, as
        // when the program closes and starts again.
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
        SampleArray taken{};
        {
            AnalyzerOnBus rig;
            ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
            Controls(form).Edit[0]->setText(QStringLiteral("CLK"));
            ReadBack(form, rig);
            taken = form.Logic().screen.Picture();
        }
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        QMenu* recent = form.FilesMenu().recentMenu;
        // aboutToShow is emitted by hand, so the submenu fills its entries as it would when
        // opened.
        emit recent->aboutToShow();
        const QList<QAction*> entries = recent->actions();
        QCOMPARE(entries.size(), 1);
        // The entry's text carries the channel name CLK stored with that capture.
        QVERIFY2(entries[0]->text().contains(QStringLiteral("CLK")), qPrintable(entries[0]->text()));
        QVERIFY(entries[0]->isEnabled());
        QSignalSpy replaced(&screen, &ScreenModel::captureReplaced);
        entries[0]->trigger();
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(form.Logic().screen.Picture(), taken);
        QCOMPARE(Controls(form).Edit[0]->text(), QStringLiteral("CLK"));
        QVERIFY(LastLogLine(form).startsWith(QString::fromUtf8("已打开采集文件 ")));
    }
};

QTEST_MAIN(CaptureFilesMenuTest)
#include "test_capture_files_menu.moc"

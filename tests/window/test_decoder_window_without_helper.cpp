// The decoder window when its decoder process cannot be started: it opens, lists no decoder, says
// why in one line, and "解码" does nothing; the main window goes on.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "AnnotationTableModel.h"
#include "DecoderWindow.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "support/DecoderWindowMenu.h"
#include "DecodeHelperPlace.h"
#include "DecoderCatalog.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"

namespace {
// A path that cannot exist, so starting the decoder process fails with "No such file or
// directory".
const char* const MISSING_HELPER = "/nonexistent/tavrel/tavrel-decode";
}

class DecoderWindowWithoutHelperTest : public QObject {
    Q_OBJECT

private slots:
    void saysWhyAndDecodesNothing()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        ShowEmulatedCapture(form);
        DecoderWindow* window = PressDecoderMenu(form);
        QVERIFY(window);
        // The list must finish (here, fail) before the status line is read.
        QVERIFY(WaitForList(window));

        // The catalog's own error text, so the window is checked to show exactly its prefixes
        // followed by this line.
        const QString line = QString::fromStdString(InstalledDecodersListed().error);
        QVERIFY2(line.contains(MISSING_HELPER), qPrintable(line));
        QVERIFY2(line.contains("No such file or directory"), qPrintable(line));
        // The reason must fit the one-line status label.
        QVERIFY(!line.contains('\n'));
        const QString shown = QString::fromUtf8("解码出错：解码进程不可用：") + line;
        QCOMPARE(window->Status->text(), shown);
        QCOMPARE(window->DecoderBox->count(), 0);

        window->RunButton->click();
        // Lets any queued reaction to the click run before the status and annotations are checked
        // again.
        QCoreApplication::processEvents();
        QCOMPARE(window->Status->text(), shown);
        QCOMPARE(window->Annotations().rowCount(), 0);
        QVERIFY(window->RunButton->isEnabled());
        // The button stays enabled, yet a click starts no run.
        QVERIFY(!window->Running());
    }
};

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the application and any window exist, so every decoder process the test starts
    // uses the missing path.
    UseDecodeHelperForTests(MISSING_HELPER);
    QApplication app(argc, argv);
    DecoderWindowWithoutHelperTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_decoder_window_without_helper.moc"

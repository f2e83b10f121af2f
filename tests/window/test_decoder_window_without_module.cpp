// The decoder window when the decoder module cannot be loaded: it opens, lists no decoder, says
// why as it says why a decode failed, and "解码" does nothing; the main window goes on.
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
#include "DecoderCatalog.h"
#include "DecodersModuleForTests.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"

namespace {
// A shared object that cannot exist, so loading it fails with the dynamic loader's "cannot open
// shared object file".
const char* const MISSING_MODULE = "/nonexistent/tavrel/tavrel-decoders.so";
}

class DecoderWindowWithoutModuleTest : public QObject {
    Q_OBJECT

private slots:
    void saysWhyAndDecodesNothing()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        // A small emulated capture is put straight into the current screen, so the window has
        // samples to offer.
        form.Logic().screen.Current.samples = EmulatedAnalyzer::Signals(1, 3);
        form.Logic().screen.Current.sampling.timeBase = TimeBase{1, 3};
        // The action is found by its text; if that text changes nothing is triggered and the
        // findChild check below fails.
        for (QAction* action : Controls(form).ImageMenu->actions())
            if (action->text() == QString::fromUtf8("协议解码…"))
                action->trigger();
        // Found by object name among the form's children.
        auto* window = form.findChild<DecoderWindow*>("DecoderWindow");
        QVERIFY(window);

        const QString line = QString::fromStdString(DecodersLoadError());
        QVERIFY2(line.contains(MISSING_MODULE), qPrintable(line));
        QVERIFY2(line.contains("cannot open shared object file"), qPrintable(line));
        // Unlike the missing-helper case, the reason follows only the decode-error prefix, as a
        // failed decode's would.
        QCOMPARE(window->Status->text(), QString::fromUtf8("解码出错：") + line);
        QCOMPARE(window->DecoderBox->count(), 0);

        // A second click must leave the same text, add no annotations and keep the button enabled.
        window->RunButton->click();
        QCoreApplication::processEvents();
        QCOMPARE(window->Status->text(), QString::fromUtf8("解码出错：") + line);
        QCOMPARE(window->Annotations().rowCount(), 0);
        QVERIFY(window->RunButton->isEnabled());
    }
};

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the application exists, so the first load of the module already uses the missing
    // path.
    LoadDecodersModuleFromForTests(MISSING_MODULE);
    QApplication app(argc, argv);
    DecoderWindowWithoutModuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_decoder_window_without_module.moc"

// The decoder window with a decoder installed whose import never ends, and one whose import
// crashes the process (tests/decode/hanging_decoders): "协议解码…" shows the window at once, which
// answers while the list is read; both are left out and named after a few seconds, and the others
// are listed and decode. A window closed while the list is read ends its decoder process at once.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "AnnotationTableModel.h"
#include "DecoderWindow.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "support/DecoderWindowMenu.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"
#include "tests/decode/DecodeTestSupport.h"

namespace {
using namespace std::chrono_literals;

// Opens the window from the picture's menu, and how long the menu's action took.
DecoderWindow* OpenFromMenu(TForm1& form, qint64& tookMs)
{
    QElapsedTimer clock;
    clock.start();
    DecoderWindow* window = PressDecoderMenu(form);
    tookMs = clock.elapsed();
    return window;
}
}  // namespace

class DecoderWindowHangingDecoderTest : public QObject {
    Q_OBJECT

private slots:
    // First, before any list is known in this process: closing the program while the list is
    // read takes no longer than a moment, and leaves no decoder process.
    void closingWhileTheListIsReadEndsItsProcess()
    {
        InProcessUsb usb;
        ScreenModel screen;
        auto* form = new TForm1(screen, &usb);
        AddDecoderWindowAction(screen, *form, *form->PictureMenu());
        qint64 tookMs = 0;
        DecoderWindow* window = OpenFromMenu(*form, tookMs);
        QVERIFY(window);
        QVERIFY(WithinBound(10s, [] { return !DecoderProcesses().empty(); }));
        QVERIFY(!window->Listed());
        QElapsedTimer clock;
        clock.start();
        delete form;
        // Well below the 5 s a hanging decoder is waited for, with room for a loaded machine.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(WithinBound(3000ms, [] { return DecoderProcesses().empty(); }));
    }

    void theWindowAnswersAndListsTheOthers()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        ShowEmulatedCapture(form);
        qint64 tookMs = 0;
        DecoderWindow* window = OpenFromMenu(form, tookMs);
        QVERIFY(window);
        QVERIFY2(tookMs < 3000, qPrintable(QString::number(tookMs)));
        QVERIFY(window->isVisible());
        QCOMPARE(window->Status->text(), QString::fromUtf8("正在读取解码器列表…"));
        QVERIFY(!window->RunButton->isEnabled());
        window->RunButton->click();  // nothing to run yet
        QVERIFY(!window->Running());

        // The list comes once the hanging decoder is given up: named, and the others there.
        QSignalSpy listed(window, &DecoderWindow::DecodersListed);
        QVERIFY(listed.wait(60000));
        QVERIFY(window->Listed());
        QCOMPARE(window->Status->text(),
                 QString::fromUtf8("部分解码器未载入，已略过：protocol decoder 'tavrel_aborts_at_import' crashed its "
                                   "process while it loaded: SIGABRT (Aborted)；protocol decoder 'tavrel_hangs' did "
                                   "not load within 5 s"));
        QCOMPARE(window->DecoderBox->findData("tavrel_hangs"), -1);
        QCOMPARE(window->DecoderBox->findData("tavrel_aborts_at_import"), -1);
        const int uart = window->DecoderBox->findData("uart");
        QVERIFY(uart >= 0);
        window->DecoderBox->setCurrentIndex(uart);
        window->ChannelBoxes.at("rx")->setCurrentIndex(window->ChannelBoxes.at("rx")->findData(2));
        qobject_cast<QSpinBox*>(window->OptionEditors.at("baudrate"))->setValue(115200);
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        window->RunButton->click();
        QVERIFY(ended.wait(60000));
        QVERIFY(window->Annotations().rowCount() > 1000);
    }
};

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DecoderWindowHangingDecoderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_decoder_window_hanging_decoder.moc"

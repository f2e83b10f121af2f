// The decoder window on a real X server (xvfb-run), destroyed by another client (xdotool
// windowclose) while a decoder that never returns runs: its decoder process ends, and
// "协议解码…" shows a working decoder window again.
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "AnnotationTableModel.h"
#include "DecoderWindow.h"
#include "ForeignCloseWatch.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "support/DecoderWindowMenu.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"
#include "tests/decode/DecodeTestSupport.h"

namespace {

// findData returns -1 when no item carries the data, and setCurrentIndex(-1) clears the box, so a
// wrong decoder id or channel leaves nothing chosen instead of failing here.
void Choose(QComboBox* box, const QVariant& data) { box->setCurrentIndex(box->findData(data)); }
}  // namespace

class DecoderWindowClosedByAnotherClientTest : public QObject {
    Q_OBJECT

private slots:
    void itsRunEndsAndTheMenuShowsAWorkingWindowAgain()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        ForeignCloseWatch watch = WatchDecoderWindow(form);
        ShowEmulatedCapture(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // A QPointer turns null once the window object is deleted, which the last check waits for;
        // a plain pointer would dangle after the foreign close.
        QPointer<DecoderWindow> first = OpenFromMenu(form);
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        Choose(first->DecoderBox, "tavrel_endless");
        Choose(first->ChannelBoxes.at("data"), 0);
        first->RunButton->click();
        std::vector<pid_t> decoders;
        // The ids are assigned inside the retried condition, so the last non-empty list survives
        // for the per-process check after the close.
        QTRY_VERIFY_WITH_TIMEOUT(!(decoders = DecoderProcesses()).empty(), 10000);

        // The close comes from xdotool, a separate X client, through the window's native id;
        // execute returns its exit code, 0 when it ran and succeeded.
        QCOMPARE(QProcess::execute("xdotool", {"windowclose", QString::number(first->winId())}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(DecoderProcesses().empty(), 3000);
        // Each id seen while decoding is checked on its own, so a process that merely left the
        // listing but still runs fails the test.
        for (const pid_t decoder : decoders)
            QVERIFY(!ProcessRuns(decoder));

        DecoderWindow* again = OpenFromMenu(form);
        QVERIFY(again);
        // The menu must hand out a new window, not the one another client closed.
        QVERIFY(again != first.data());
        QVERIFY(QTest::qWaitForWindowExposed(again));
        Choose(again->DecoderBox, "uart");
        Choose(again->ChannelBoxes.at("rx"), 2);
        qobject_cast<QSpinBox*>(again->OptionEditors.at("baudrate"))->setValue(115200);
        QSignalSpy ended(again, &DecoderWindow::DecodeEnded);
        again->RunButton->click();
        QVERIFY(ended.wait(20000));
        QVERIFY(again->Annotations().rowCount() > 1000);
        // The old window's object goes away only some time after the close, so it is polled for up
        // to 3 s after the new decode.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 3000);
    }
};

QTEST_MAIN(DecoderWindowClosedByAnotherClientTest)
#include "test_decoder_window_closed_by_another_client.moc"

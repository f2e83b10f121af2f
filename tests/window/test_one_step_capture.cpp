// "采集并显示" in the main window: F5 takes a capture from the emulated analyzer and draws it
// without "刷新", with the buttons off while it runs; Esc stops it.
#include <QAction>
#include <QtTest>

#include "OneStepAction.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "TavrelApplication.h"
#include "support/AnalyzerOnBus.h"
#include "support/MainControls.h"
#include "support/ModalCatcher.h"

namespace {
// Esc's stop message, which must end Memo1's text once the wait is stopped.
const QString STOPPED = QString::fromUtf8("采集并显示已停止（Esc）");

// The eight push buttons that a running capture turns off; Button5 is not among them.
std::vector<QPushButton*> Buttons(const TForm1& form)
{
    const MainControls c = Controls(form);
    return {c.Button1, c.Button2, c.Button3, c.Button4, c.Button6, c.Button7, c.Button8, c.Button9};
}

// Shows the form and waits until it is exposed and active, so that QTest::keyClick on the form
// reaches its F5 and Esc shortcuts.
void ShowActive(TForm1& form)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}
}  // namespace

class OneStepCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void inThePictureMenuWithF5()
    {
        AnalyzerOnBus bus;
        ScreenModel screen;
        TForm1 form(screen, &bus.usb, &bus.clock);
        // The form is never shown here: only the action's text, its F5 shortcut and its place in
        // ImageMenu are checked.
        QCOMPARE(form.CaptureAndShow().action->text(), QString::fromUtf8("采集并显示"));
        QCOMPARE(form.CaptureAndShow().action->shortcut(), QKeySequence(Qt::Key_F5));
        QVERIFY(Controls(form).ImageMenu->actions().contains(form.CaptureAndShow().action));
    }

    void f5DrawsTheCaptureWithTheButtonsOffMeanwhile()
    {
        AnalyzerOnBus bus;
        // With no trigger delay the emulated analyzer answers at once, so the capture ends without
        // advancing the clock.
        bus.analyzer.SetTriggerDelayMicros(0);
        ScreenModel screen;
        TForm1 form(screen, &bus.usb, &bus.clock);
        ShowActive(form);
        ModalCatcher catcher;
        // copy() keeps the blank picture apart from what the canvas draws later.
        const QImage flat = Controls(form).Image1->Canvas().Picture().copy();
        const QString flatLabel = Controls(form).Label8->text();
        int replaced = 0;
        connect(&screen, &ScreenModel::captureReplaced, this, [&] { ++replaced; });

        QTest::keyClick(&form, Qt::Key_F5);
        // Running() is already true when keyClick returns, so the capture starts within the key's
        // handling.
        QVERIFY(form.Logic().oneStep.Running());
        for (QPushButton* button : Buttons(form))
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        QVERIFY(!form.CaptureAndShow().action->isEnabled());
        // The window goes on meanwhile: a second F5 is not taken.
        QTest::keyClick(&form, Qt::Key_F5);
        // Waits up to 10 s for the capture to finish.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Logic().oneStep.Running(), 10000);

        QVERIFY(catcher.boxes.empty());
        // The screen model now holds exactly the emulated analyzer's memory.
        QCOMPARE(form.Logic().screen.Picture(), bus.analyzer.Memory());
        QCOMPARE(replaced, 1);
        // Drawn and labelled from the capture, without "刷新".
        const QImage drawn = Controls(form).Image1->Canvas().Picture().copy();
        const QString label = Controls(form).Label8->text();
        QVERIFY(drawn != flat);
        QVERIFY(label != flatLabel);
        // A click on Button7 must leave the picture and Label8 as the capture drew them.
        Controls(form).Button7->click();
        QCOMPARE(Controls(form).Image1->Canvas().Picture(), drawn);
        QCOMPARE(Controls(form).Label8->text(), label);
        // Exactly one capture: one start, one read-back.
        int starts = 0, done = 0;
        // Counts start and read-done requests on the wire; the second F5 must have added neither.
        for (const WireRequest& r : bus.analyzer.Requests()) {
            starts += r.bRequest == REQ_START;
            done += r.bRequest == REQ_READ_DONE;
        }
        QCOMPARE(starts, 1);
        QCOMPARE(done, 1);

        for (QPushButton* button : Buttons(form))
            QCOMPARE(button->isEnabled(), button != Controls(form).Button2);  // connected now
        QVERIFY(form.CaptureAndShow().action->isEnabled());
        // A full read-back leaves the progress bar at SAMPLE_COUNT.
        QCOMPARE(Controls(form).ProgressBar1->value(), SAMPLE_COUNT);
    }

    void escStopsTheWait()
    {
        AnalyzerOnBus bus;
        // 3'600'000'000 µs is an hour, far beyond this test.
        bus.analyzer.SetTriggerDelayMicros(3'600'000'000);  // no trigger comes
        ScreenModel screen;
        TForm1 form(screen, &bus.usb, &bus.clock);
        ShowActive(form);
        ModalCatcher catcher;

        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(form.Logic().oneStep.Running());
        // After 50 ms it is still waiting for the trigger.
        QTest::qWait(50);
        QVERIFY(form.Logic().oneStep.Running());
        QTest::keyClick(&form, Qt::Key_Escape);
        // Esc stops it at once, before keyClick returns.
        QVERIFY(!form.Logic().oneStep.Running());
        QVERIFY(Controls(form).Memo1->toPlainText().endsWith(STOPPED));
        QVERIFY(Controls(form).Button1->isEnabled());
        QVERIFY(catcher.boxes.empty());
        // No chunk was requested, so the stop came before any read-back.
        for (const WireRequest& r : bus.analyzer.Requests())
            QVERIFY(r.bRequest != REQ_READ_CHUNK);
    }
};

int main(int argc, char** argv)
{
    // TavrelApplication must exist before qExec runs the slots.
    TavrelApplication app(argc, argv);
    OneStepCaptureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_one_step_capture.moc"

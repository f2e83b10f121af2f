// Keys and the wheel on the main window through real input events: an X server (Xvfb) and
// xdotool, which types and turns the wheel as an operator would. The labels of the main view
// follow each move.
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>

#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "WaveformImage.h"
#include "InProcessUsb.h"

namespace {

// Runs xdotool with the given arguments and waits for it.
bool XDoTool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QString WindowId(QWidget* w) { return QString::number(w->winId()); }

// "起始位置:N" of Label7, the main view's first sample.
QString Start(const TForm1& form) { return Controls(form).Label7->text().section(' ', 0, 0); }

}  // namespace

class MainWindowInputTest : public QObject {
    Q_OBJECT

    InProcessUsb usb;
    ScreenModel screen;
    std::unique_ptr<TForm1> form;

    // Puts the pointer over the waveform picture at image x.
    bool PointAtPicture(int x)
    {
        const QPoint at = Controls(*form).Image1->mapTo(form.get(), QPoint(x, 100));
        return XDoTool({"mousemove", "--window", WindowId(form.get()), QString::number(at.x()), QString::number(at.y())});
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs xdotool");
    }

    void init()
    {
        form = std::make_unique<TForm1>(screen, &usb);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(Start(*form), QString("起始位置:0"));
    }

    void cleanup() { form.reset(); }

    void arrowKeysOnTheScrollBarMoveOneSampleTheWayTheyPoint()
    {
        Controls(*form).ScrollBar1->setFocus();
        QTRY_VERIFY(Controls(*form).ScrollBar1->hasFocus());
        QVERIFY(XDoTool({"key", "Right"}));
        QTRY_COMPARE(Start(*form), QString("起始位置:1"));
        QCOMPARE(Controls(*form).Label7->text(), QString("起始位置:1  时间为:0.66us"));
        QVERIFY(XDoTool({"key", "Right", "Right", "Right"}));
        QTRY_COMPARE(Start(*form), QString("起始位置:4"));
        QVERIFY(XDoTool({"key", "Left"}));
        QTRY_COMPARE(Start(*form), QString("起始位置:3"));
        QVERIFY(XDoTool({"key", "End"}));
        QTRY_COMPARE(Start(*form), QString("起始位置:32668"));
        QVERIFY(XDoTool({"key", "Right"}));  // already at the end
        QVERIFY(XDoTool({"key", "Home"}));
        QTRY_COMPARE(Start(*form), QString("起始位置:0"));
        QVERIFY(XDoTool({"key", "Left"}));  // already at the start
        QTest::qWait(50);
        QCOMPARE(Start(*form), QString("起始位置:0"));
    }

    void wheelOverThePictureScrollsATenthOfTheView()
    {
        QVERIFY(PointAtPicture(250));
        // Button 5 is a notch towards the operator: later samples, 10 of the 100 shown.
        QVERIFY(XDoTool({"click", "5"}));
        QTRY_COMPARE(Start(*form), QString("起始位置:10"));
        QVERIFY(XDoTool({"click", "--repeat", "3", "5"}));
        QTRY_COMPARE(Start(*form), QString("起始位置:40"));
        QVERIFY(XDoTool({"click", "4"}));
        QTRY_COMPARE(Start(*form), QString("起始位置:30"));
        QCOMPARE(Controls(*form).Label7->text(), QString("起始位置:30  时间为:19.80us"));
        QCOMPARE(Controls(*form).TrackBar1->value(), 5);
    }

    void ctrlWheelZoomsAroundThePointer()
    {
        Controls(*form).ScrollBar1->setValue(1000);
        QCOMPARE(Start(*form), QString("起始位置:1000"));
        // Image x 253 is sample 1000 + 250/5 = 1050 at zoom 5.
        QVERIFY(PointAtPicture(253));
        QVERIFY(XDoTool({"keydown", "ctrl", "click", "4", "keyup", "ctrl"}));
        QTRY_COMPARE(Controls(*form).TrackBar1->value(), 6);
        // At zoom 6 sample 1050 stays under x 253: the view starts 250/6 = 41 samples before it.
        QTRY_COMPARE(Controls(*form).Label7->text(), QString("起始位置:1009  时间为:665.94us"));
        QCOMPARE(Controls(*form).ScrollBar1->maximum(), 32768 - 500 / 6);
        QCOMPARE(Controls(*form).Label8->text(), QString("标线位置:1009 时间:665.94 取值为：0x00  时间差为:0(0.00us)"));

        QVERIFY(XDoTool({"keydown", "ctrl", "click", "5", "keyup", "ctrl"}));
        QTRY_COMPARE(Controls(*form).TrackBar1->value(), 5);
        QTRY_COMPARE(Start(*form), QString("起始位置:1000"));
        QCOMPARE(Controls(*form).ScrollBar1->maximum(), 32768 - 100);

        // At the largest zoom a further notch changes nothing.
        Controls(*form).TrackBar1->setValue(10);
        QVERIFY(XDoTool({"keydown", "ctrl", "click", "4", "keyup", "ctrl"}));
        QTest::qWait(100);
        QCOMPARE(Controls(*form).TrackBar1->value(), 10);
        QCOMPARE(Start(*form), QString("起始位置:1000"));
    }
};

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    MainWindowInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window_input.moc"

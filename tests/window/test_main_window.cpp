// The main window as the operator meets it: controls, places, initial values, the
// connection button, the marker under scrolling and the error box for an escaped exception.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>
#include <stdexcept>

#include "support/ScreenSamples.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "WaveformImage.h"
#include "InProcessUsb.h"
#include "support/AnalyzerOnBus.h"
#include "support/ForwardingUsb.h"
#include "support/ModalCatcher.h"

namespace {
// A bus whose first scan call throws, to see what the window does with an escaped exception.
class ThrowingUsb final : public ForwardingUsb {
public:
    // ForwardingUsb is handed the member InProcessUsb, so every call that is not overridden goes
    // through to an in-process bus with no analyzer on it.
    ThrowingUsb() : ForwardingUsb(inner) {}
    InProcessUsb inner;
    // Public so that a test can clear it between clicks: the first Init throws, and later ones
    // forward once the flag is false.
    bool throwOnInit = true;
    void Init() override
    {
        if (throwOnInit)
            throw std::runtime_error("总线故障");
        ForwardingUsb::Init();
    }
};
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Checks every main control for its parent and exact geometry, then the rows of check boxes
    // and notes, then the size bounds of the client area.
    void controlsAtTheirPlaces()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        struct Row {
            QWidget* w;
            QRect rect;
            const char* name;
        } rows[] = {
            {Controls(form).Button2, {16, 8, 33, 25}, "Button2"},      {Controls(form).ProgressBar1, {56, 8, 201, 25}, "ProgressBar1"},
            {Controls(form).Button1, {280, 8, 65, 25}, "Button1"},     {Controls(form).Button3, {352, 8, 65, 25}, "Button3"},
            {Controls(form).Button8, {424, 8, 81, 25}, "Button8"},     {Controls(form).Button9, {512, 8, 73, 25}, "Button9"},
            {Controls(form).RadioGroup1, {16, 40, 249, 65}, "RadioGroup1"}, {Controls(form).Edit11, {96, 48, 113, 21}, "Edit11"},
            {Controls(form).ComboBox1, {208, 48, 49, 22}, "ComboBox1"}, {Controls(form).Button4, {96, 72, 161, 25}, "Button4"},
            {Controls(form).Button6, {280, 40, 65, 25}, "Button6"},    {Controls(form).Label1, {281, 73, 232, 13}, "Label1"},
            {Controls(form).Button7, {16, 112, 65, 25}, "Button7"},    {Controls(form).ScrollBar1, {88, 112, 497, 17}, "ScrollBar1"},
            {Controls(form).Label7, {88, 128, 505, 17}, "Label7"},     {Controls(form).TrackBar1, {8, 144, 73, 25}, "TrackBar1"},
            {Controls(form).Label8, {91, 152, 502, 13}, "Label8"},     {Controls(form).Label3, {40, 168, 48, 13}, "Label3"},
            {Controls(form).Image1, {88, 168, 500, 273}, "Image1"},    {Controls(form).CheckBox[0], {8, 184, 49, 20}, "CheckBox1"},
            {Controls(form).CheckBox[7], {8, 400, 49, 17}, "CheckBox8"}, {Controls(form).Edit[0], {48, 184, 41, 21}, "Edit3"},
            {Controls(form).Edit[7], {48, 400, 41, 21}, "Edit10"},     {Controls(form).Label2, {16, 448, 60, 13}, "Label2"},
            {Controls(form).Memo1, {88, 448, 505, 33}, "Memo1"},
        };
        // A control with any other parent would place its geometry in that parent's coordinates,
        // so the parent is checked first and the row name is reported on failure.
        for (const Row& r : rows) {
            QVERIFY2(r.w->parentWidget() == &form, r.name);
            QCOMPARE(r.w->geometry(), r.rect);
        }
        // The table above pins only the first and last rows. The tops are not evenly spaced: 24
        // pixels after the first row, then 32 after each of the others.
        const int tops[] = {184, 208, 240, 272, 304, 336, 368, 400};
        for (int n = 0; n < 8; ++n) {
            QCOMPARE(Controls(form).CheckBox[n]->pos(), QPoint(8, tops[n]));
            QCOMPARE(Controls(form).Edit[n]->pos(), QPoint(48, tops[n]));
        }
        // The client area holds every control.
        QVERIFY(form.width() >= 594 && form.height() >= 482);
        // The lower bounds come from Memo1, whose right edge is 88 + 505 = 593 and bottom edge is
        // 448 + 33 = 481.
        QVERIFY(form.width() <= 622 && form.height() <= 519);
    }

    void stateRightAfterStart()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        // The initial redraw is checked below, so the window is shown and the test waits until it
        // is exposed.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(form.windowTitle(), QString("USB逻辑分析仪(DEMO)"));
        // The application name comes from the TavrelApplication built in main, not from the form.
        QCOMPARE(qApp->applicationName(), QString("Tavrel 0.1"));
        QVERIFY(Controls(form).RadioItem[0]->isChecked());
        QCOMPARE(Controls(form).RadioGroup1->title(), QString("采样参数设置"));
        QCOMPARE(Controls(form).RadioItem[1]->text(), QString("设频率"));
        QCOMPARE(Controls(form).ComboBox1->count(), 2);
        QCOMPARE(Controls(form).ComboBox1->itemText(0), QString("us"));
        QCOMPARE(Controls(form).ComboBox1->itemText(1), QString("ms"));
        QCOMPARE(Controls(form).ComboBox1->currentIndex(), 0);
        QVERIFY(!Controls(form).ComboBox1->isEditable());
        QCOMPARE(Controls(form).Edit11->text(), QString("0.66"));
        for (QCheckBox* box : Controls(form).CheckBox)
            QVERIFY(box->isChecked());
        for (QLineEdit* note : Controls(form).Edit)
            QVERIFY(note->text().isEmpty());
        QCOMPARE(Controls(form).TrackBar1->minimum(), 1);
        QCOMPARE(Controls(form).TrackBar1->maximum(), 10);
        QCOMPARE(Controls(form).TrackBar1->value(), 5);
        QCOMPARE(Controls(form).ProgressBar1->minimum(), 0);
        QCOMPARE(Controls(form).ProgressBar1->maximum(), 100);
        QCOMPARE(Controls(form).ProgressBar1->value(), 0);
        QVERIFY(Controls(form).Memo1->toPlainText().isEmpty());
        QVERIFY(Controls(form).Button2->isEnabled());
        // The entry's change event does not fire for its initial text.
        QCOMPARE(Controls(form).Label1->text(), QString("采样总时长为："));
        // The first redraw, from the all-zero capture.
        QCOMPARE(Controls(form).ScrollBar1->maximum(), 32768 - 100);
        QCOMPARE(Controls(form).Label7->text(), QString("起始位置:0  时间为:0.00us"));
        QCOMPARE(Controls(form).Label8->text(), QString("标线位置:0 时间:0.00 取值为：0x00  时间差为:0(0.00us)"));
        // The image already holds a picture from that first redraw, before any connection is made.
        QVERIFY(Controls(form).Image1->HasPicture());
        // Closing without a connection makes no USB call.
        form.close();
        // The bus records its calls, so an empty list proves that neither show nor close touched
        // it.
        QVERIFY(usb.Calls().empty());
    }

    void focusFollowsDeclarationOrder()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        // The next control that the Tab key reaches.
        auto next = [](QWidget* w) {
            // Steps through the circular focus chain and skips widgets without Qt::TabFocus, such
            // as the labels and the image.
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        QCOMPARE(next(Controls(form).Button1), static_cast<QWidget*>(Controls(form).Button2));
        QCOMPARE(next(Controls(form).Button7), static_cast<QWidget*>(Controls(form).ScrollBar1));
        QCOMPARE(next(Controls(form).CheckBox[7]), static_cast<QWidget*>(Controls(form).TrackBar1));
        QCOMPARE(next(Controls(form).Edit[7]), static_cast<QWidget*>(Controls(form).Button8));
        QCOMPARE(next(Controls(form).Button9), static_cast<QWidget*>(Controls(form).ProgressBar1));
        // The chain wraps from the last control, Memo1, to the first radio item.
        QCOMPARE(next(Controls(form).Memo1), static_cast<QWidget*>(Controls(form).RadioItem[0]));
        QCOMPARE(next(Controls(form).Edit11), static_cast<QWidget*>(Controls(form).ComboBox1));
    }

    void connectWithoutAnalyzerSaysSoAndStaysEnabled()
    {
        InProcessUsb usb;
        // The bus has an entry but no analyzer, so the connect press finds nothing.
        usb.AddBus("001");
        ScreenModel screen;
        TForm1 form(screen, &usb);
        form.show();
        // Created after show, so it catches only the boxes raised by the two presses.
        ModalCatcher catcher;
        // Two presses show that a failed connect leaves the button usable for another try.
        for (int attempt = 0; attempt < 2; ++attempt)
            QTest::mouseClick(Controls(form).Button2, Qt::LeftButton);
        QCOMPARE(catcher.Summary(), (std::vector<std::string>{"错误|硬件未连接", "错误|硬件未连接"}));
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(catcher.boxes[0].buttons, 1);
        QVERIFY(Controls(form).Button2->isEnabled());
        // Each press calls usb_init once: two presses, two calls.
        QCOMPARE(usb.CountCalls("usb_init"), 2);
    }

    void connectWithAnalyzerDisablesTheButton()
    {
        AnalyzerOnBus bus;
        {
            ScreenModel screen;
        // The clock from AnalyzerOnBus is given to the form alongside the bus.
        TForm1 form(screen, &bus.usb, &bus.clock);
            form.show();
            ModalCatcher catcher;
            QTest::mouseClick(Controls(form).Button2, Qt::LeftButton);
            QVERIFY(!Controls(form).Button2->isEnabled());
            // A successful connect raises no box and writes nothing to Memo1.
            QVERIFY(catcher.boxes.empty());
            QVERIFY(Controls(form).Memo1->toPlainText().isEmpty());
        }
        // Destroying the window closes the analyzer.
        QCOMPARE(bus.usb.CountCalls("usb_close"), 1);
    }

    // The marker stays on its pixel column: moving the scroll bar alone shows the sample under it.
    void markerSampleFollowsTheScrollBar()
    {
        ScreenModel screen;
        TForm1 form(screen);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        SampleArray samples{};
        // The uint8_t cast wraps, so sample i holds i mod 256 and the value under the marker
        // equals its index while that index is below 256.
        for (int i = 0; i < SAMPLE_COUNT; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        PutSamples(form.Logic().screen, samples);
        QTest::mouseMove(Controls(form).Image1, QPoint(53, 100));
        // The move comes before the click so that the image has a current pointer position. The
        // click at x = 53 lands on sample 10, and the time 6.60 is 10 × 0.66 us at the default
        // sample period.
        QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, Qt::NoModifier, QPoint(53, 100));
        QCOMPARE(Controls(form).Label8->text(), QString("标线位置:10 时间:6.60 取值为：0x0A  时间差为:10(6.60us)"));
        // Only the scroll bar moves. The marker keeps its column, so its sample becomes 100 + 10 =
        // 110, shown as 0x6E, at time 110 × 0.66 = 72.60. The start time is 100 × 0.66 = 66.00 us,
        // and the difference stays at 10 samples.
        Controls(form).ScrollBar1->setValue(100);
        QCOMPARE(Controls(form).Label7->text(), QString("起始位置:100  时间为:66.00us"));
        QCOMPARE(Controls(form).Label8->text(), QString("标线位置:110 时间:72.60 取值为：0x6E  时间差为:10(6.60us)"));
    }

    void escapedExceptionIsShownAndTheWindowGoesOn()
    {
        // The first connect press makes Init throw, and no handler in this test catches the
        // exception.
        ThrowingUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        form.show();
        ModalCatcher catcher;
        QTest::mouseClick(Controls(form).Button2, Qt::LeftButton);
        QCOMPARE(catcher.boxes.size(), std::size_t{1});
        // The error box takes the application's name as its caption and the exception's what()
        // text as its body, with the critical icon.
        QCOMPARE(catcher.boxes[0].caption, std::string("Tavrel 0.1"));
        QCOMPARE(catcher.boxes[0].text, std::string("总线故障"));
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Critical);
        // The window stays visible after the exception, so the event loop went on.
        QVERIFY(form.isVisible());

        // The window still works: the next press reaches the bus and reports no analyzer.
        usb.throwOnInit = false;
        QTest::mouseClick(Controls(form).Button2, Qt::LeftButton);
        // Once the flag is cleared, the same press reaches the forwarded bus and gives the usual
        // not-connected error.
        QCOMPARE(catcher.Summary().back(), std::string("错误|硬件未连接"));
    }
};

int main(int argc, char** argv)
{
    // Built before the test object so that qApp, its name and the handling of escaped exceptions
    // are in place for every test.
    TavrelApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"

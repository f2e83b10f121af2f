// What reaches the screen: after each redraw the window's pixels where the waveform picture lies
// (the offscreen platform's backing store, as the window system would be shown it) must equal
// the picture the view drew. The picture's own pixels are checked in test_waveform_picture; this
// catches a redraw that never asks the window to repaint.
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>
#include <functional>

#include "support/ScreenSamples.h"
#include "ImageCanvas.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "WaveformImage.h"
#include "InProcessUsb.h"

namespace {
const bool offscreen = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// The pixels of a widget as they are on the screen now.
QImage OnScreen(QWidget* widget)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    const QPixmap shot = widget->window()->screen()->grabWindow(widget->window()->winId(), at.x(), at.y(),
                                                                widget->width(), widget->height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Drawn(TForm1& form) { return Controls(form).Image1->Canvas().Picture().convertToFormat(QImage::Format_RGB32); }

// The part of a widget that no sibling above it covers (the channel note entries overlap the
// picture's two left columns), in the widget's coordinates.
QRegion Uncovered(QWidget* widget)
{
    QRegion region(widget->geometry());
    const QObjectList& siblings = widget->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
        auto* above = qobject_cast<QWidget*>(siblings[i]);
        if (above != nullptr && above->isVisible())
            region -= above->geometry();
    }
    return region.translated(-widget->pos());
}

// Pixels of the picture that the screen shows differently, where the screen shows the picture.
int ScreenDifferences(TForm1& form)
{
    const QImage screen = OnScreen(Controls(form).Image1);
    const QImage drawn = Drawn(form);
    if (screen.size() != drawn.size())
        return -1;
    int differences = 0;
    for (const QRect& rect : Uncovered(Controls(form).Image1))
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                differences += screen.pixel(x, y) != drawn.pixel(x, y);
    return differences;
}
}  // namespace

class ScreenTest : public QObject {
    Q_OBJECT

private slots:
    void redrawReachesTheScreen_data()
    {
        QTest::addColumn<std::function<void(TForm1&)>>("action");
        QTest::newRow("marker click") << std::function<void(TForm1&)>([](TForm1& form) {
            QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, {}, QPoint(200, 5));
        });
        QTest::newRow("刷新 with new samples") << std::function<void(TForm1&)>([](TForm1& form) {
            SampleArray samples = form.Logic().screen.Picture();
            for (int i = 0; i < 200; i += 2)
                samples[static_cast<std::size_t>(i)] = 0xFF;
            PutSamples(form.Logic().screen, samples);
            Controls(form).Button7->click();
        });
        QTest::newRow("zoom and 刷新") << std::function<void(TForm1&)>([](TForm1& form) {
            PutSample(form.Logic().screen, 3, 0x0F);
            Controls(form).TrackBar1->setValue(10);
            Controls(form).Button7->click();
        });
        QTest::newRow("scrolling") << std::function<void(TForm1&)>([](TForm1& form) {
            PutSample(form.Logic().screen, 1, 0xFF);
            Controls(form).ScrollBar1->setValue(1);
        });
        QTest::newRow("channel hidden, 刷新") << std::function<void(TForm1&)>([](TForm1& form) {
            Controls(form).CheckBox[0]->setChecked(false);
            Controls(form).Button7->click();
        });
    }

    void redrawReachesTheScreen()
    {
        QFETCH(std::function<void(TForm1&)>, action);
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(ScreenDifferences(form), 0);
        const QImage before = Drawn(form);

        action(form);
        QVERIFY2(Drawn(form) != before, "the action must change the picture for the check to mean anything");
        QTRY_COMPARE_WITH_TIMEOUT(ScreenDifferences(form), 0, 2000);
    }
};

QTEST_MAIN(ScreenTest)
#include "test_screen.moc"

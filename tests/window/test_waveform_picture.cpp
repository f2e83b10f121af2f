// The waveform picture as the operator sees it: pixels of Image1 after a redraw
// through the real controls, and the canvas's own pen geometry.
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>
#include <array>
#include <cstdint>
#include <random>

#include "support/ScreenSamples.h"
#include "ImageCanvas.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "WaveformImage.h"
#include "WaveformGeometry.h"
#include "InProcessUsb.h"

namespace {
// Runnable straight from a shell too, not only under ctest.
const bool offscreen = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

Rgb At(const QImage& picture, int x, int y) { return picture.pixel(x, y) & 0xFFFFFFu; }

// Empty when both pictures are the same; else the first pixel where they differ.
QString FirstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral(" at (%1,%2): %3 against %4").arg(x).arg(y).arg(At(a, x, y), 6, 16).arg(At(b, x, y), 6, 16);
    return {};
}

struct Probe {
    int x, y;
    Rgb color;
    const char* what;
};

void CheckProbes(const QImage& picture, std::initializer_list<Probe> probes)
{
    for (const Probe& p : probes) {
        const QByteArray message = QByteArray(p.what) + " at (" + QByteArray::number(p.x) + "," +
                                   QByteArray::number(p.y) + "): " + QByteArray::number(At(picture, p.x, p.y), 16);
        QVERIFY2(At(picture, p.x, p.y) == p.color, message.constData());
    }
}
}  // namespace

class WaveformPictureTest : public QObject {
    Q_OBJECT

private slots:
    void redrawThroughTheControls()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Sample 1 (odd, blue) is high on D1; the rest is low. Row D3 is hidden.
        PutSample(form.Logic().screen, 1, 0x01);
        Controls(form).CheckBox[2]->setChecked(false);
        QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, {}, QPoint(200, 5));
        QCOMPARE(form.Logic().marker.MarkerX, 200);

        const QImage& picture = Controls(form).Image1->Canvas().Picture();
        QCOMPARE(picture.size(), QSize(500, 273));
        // Zoom 5: sample k runs from x 3 + 5k; a width-2 line covers x-1..x and y-1..y.
        CheckProbes(picture, {
            {300, 5, COLOR_WHITE, "background"},
            {300, 45, COLOR_WHITE, "between rows"},
            {499, 272, COLOR_WHITE, "bottom right corner"},
            {5, 30, COLOR_RED, "sample 0, low run of D1"},
            {7, 25, COLOR_BLUE, "sample 1, rising edge of D1"},
            {8, 19, COLOR_BLUE, "sample 1, top of the edge"},
            {10, 20, COLOR_BLUE, "sample 1, high run of D1"},
            {10, 30, COLOR_WHITE, "sample 1, under the high run"},
            {12, 25, COLOR_RED, "sample 2, falling edge of D1"},
            {15, 30, COLOR_RED, "sample 2, low run of D1"},
            {10, 60, COLOR_BLUE, "sample 1, low run of D2"},
            {10, 90, COLOR_WHITE, "hidden row D3"},
            {300, 89, COLOR_WHITE, "hidden row D3"},
            {10, 120, COLOR_BLUE, "sample 1, low run of D4"},
            {200, 0, COLOR_GREEN, "marker, top"},
            {200, 240, COLOR_GREEN, "marker over the D8 trace"},
            {200, 272, COLOR_GREEN, "marker, bottom"},
            {199, 5, COLOR_WHITE, "left of the marker"},
            {201, 5, COLOR_WHITE, "right of the marker"},
        });
        const QString expected = QString("标线位置:39 时间:25.74 取值为：0x00  时间差为:39(25.74us)")
                                     .replace('.', QLocale::system().decimalPoint());
        QCOMPARE(Controls(form).Label8->text(), expected);
    }

    // The scroll bar's clamp runs a nested redraw inside the refresh; the picture
    // then shows the last 500 samples.
    void zoomingOutAtTheEndShowsTheLastSamples()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // At zoom 1 the last samples lie right of the picture; column 499 shows sample 32765.
        PutSample(form.Logic().screen, 32765, 0x01);

        Controls(form).TrackBar1->setValue(10);
        Controls(form).Button7->click();
        Controls(form).ScrollBar1->setValue(Controls(form).ScrollBar1->maximum());
        QCOMPARE(Controls(form).ScrollBar1->value(), 32768 - 50);

        Controls(form).TrackBar1->setValue(1);
        Controls(form).Button7->click();
        QCOMPARE(Controls(form).ScrollBar1->maximum(), 32768 - 500);
        QCOMPARE(Controls(form).ScrollBar1->value(), 32768 - 500);
        QCOMPARE(Controls(form).Label7->text(),
                 QString("起始位置:32268  时间为:21296.88us").replace('.', QLocale::system().decimalPoint()));
        const QImage& picture = Controls(form).Image1->Canvas().Picture();
        CheckProbes(picture, {
            {499, 20, COLOR_BLUE, "sample 32765 rising on D1"},
            {498, 30, COLOR_RED, "sample 32764 low on D1"},
            {498, 20, COLOR_WHITE, "above sample 32764"},
        });
    }

    void canvasStampsASquarePen()
    {
        ImageCanvas canvas(40, 30);
        canvas.FillRect(0, 0, 40, 30, COLOR_WHITE);
        canvas.FillRect(30, 20, 32, 22, COLOR_BLUE);  // right and bottom excluded
        canvas.SetPenWidth(2);
        canvas.SetPenColor(COLOR_RED);
        canvas.MoveTo(5, 10);
        canvas.LineTo(15, 10);  // covers x 4..15, y 9..10
        canvas.SetPenWidth(1);
        canvas.SetPenColor(COLOR_GREEN);
        canvas.MoveTo(20, -5);
        canvas.LineTo(20, 100);  // clipped to the picture
        canvas.SetPenWidth(2);
        canvas.MoveTo(38, 5);
        canvas.LineTo(60, 5);  // runs off the right edge

        CheckProbes(canvas.Picture(), {
            {30, 20, COLOR_BLUE, "fill, top left"},
            {31, 21, COLOR_BLUE, "fill, bottom right"},
            {32, 21, COLOR_WHITE, "fill, right edge excluded"},
            {31, 22, COLOR_WHITE, "fill, bottom edge excluded"},
            {4, 9, COLOR_RED, "line, top left of the pen"},
            {15, 10, COLOR_RED, "line, bottom right of the pen"},
            {3, 10, COLOR_WHITE, "line, left of the pen"},
            {16, 10, COLOR_WHITE, "line, right of the end"},
            {10, 11, COLOR_WHITE, "line, below the pen"},
            {10, 8, COLOR_WHITE, "line, above the pen"},
            {20, 0, COLOR_GREEN, "width 1, top"},
            {20, 29, COLOR_GREEN, "width 1, bottom"},
            {19, 15, COLOR_WHITE, "width 1, left"},
            {21, 15, COLOR_WHITE, "width 1, right"},
            {39, 5, COLOR_GREEN, "clipped line"},
        });
    }

    // A trace drawn a pixel row at a time gives exactly the pixels, and leaves the pen exactly
    // where, its lines drawn one by one give; over a background that is not plain, near every
    // edge of the picture, at every zoom the view uses.
    void stepTraceEqualsItsLines()
    {
        std::mt19937 random(7);
        std::array<std::uint8_t, 600> noise{};
        for (std::uint8_t& b : noise)
            b = static_cast<std::uint8_t>(random());
        std::array<std::uint8_t, 600> toggling{}, high{}, low{}, lonely{};
        for (std::size_t i = 0; i < toggling.size(); ++i)
            toggling[i] = i % 2 ? 0xFF : 0x00;
        high.fill(0xFF);
        lonely[41] = 0x01;  // one high sample among low ones
        struct Data {
            const std::uint8_t* samples;
            const char* name;
        };
        const Data data[] = {{noise.data(), "random"}, {toggling.data(), "toggling"}, {high.data(), "high"},
                             {low.data(), "low"}, {lonely.data(), "one high sample"}};
        struct Place {
            int left, baseline, rise, first, count;
            const char* name;
        };
        const Place places[] = {
            {3, 30, 10, 0, 200, "as the view draws D1"},
            {3, 30, 10, 1, 200, "starting at an odd sample"},
            {0, 12, 10, 5, 200, "cut at the left and top edges"},
            {3, 59, 10, 0, 200, "cut at the bottom edge"},
            {150, 30, 10, 0, 300, "running off the right edge"},
            {3, 30, 2, 0, 60, "levels two pixels apart"},
            {3, 30, 3, 0, 60, "levels three pixels apart"},
            {3, 30, 10, 0, 1, "a single sample"},
        };
        for (const Data& d : data)
            for (const Place& p : places)
                for (int zoom : {1, 2, 3, 4, 5, 7, 10})
                    for (int startLevel : {0, 1}) {
                        const QString what = QStringLiteral("%1, %2, zoom %3, pen starting %4")
                                                 .arg(d.name, p.name).arg(zoom).arg(startLevel ? "high" : "low");
                        StepTrace trace;
                        trace.samples = d.samples;
                        trace.first = p.first;
                        trace.count = p.count;
                        trace.bit = 0;
                        trace.left = p.left;
                        trace.baseline = p.baseline;
                        trace.rise = p.rise;
                        trace.pixelsPerSample = zoom;
                        trace.evenColor = COLOR_RED;
                        trace.oddColor = COLOR_BLUE;
                        ImageCanvas rows(260, 60), lines(260, 60);
                        for (ImageCanvas* c : {&rows, &lines}) {
                            c->FillRect(0, 0, 260, 60, COLOR_WHITE);
                            c->FillRect(0, 25, 260, 27, COLOR_GREEN);  // a background the trace must keep where it does not draw
                            c->SetPenWidth(TRACE_PEN_WIDTH);
                            c->SetPenColor(COLOR_GREEN);
                            c->MoveTo(p.left, p.baseline - startLevel * p.rise);
                        }
                        rows.DrawStepTrace(trace);
                        lines.Canvas::DrawStepTrace(trace);
                        QVERIFY2(rows.Picture() == lines.Picture(), qPrintable(what + FirstDifference(rows.Picture(), lines.Picture())));
                        // Where the pen stands and its colour: one more line shows both.
                        for (ImageCanvas* c : {&rows, &lines})
                            c->LineTo(259, 0);
                        QVERIFY2(rows.Picture() == lines.Picture(),
                                 qPrintable(what + ", then a line" + FirstDifference(rows.Picture(), lines.Picture())));
                    }
    }

    // The canvas writes pixels directly; a copy taken of the picture must not see later drawing.
    void aCopyOfThePictureKeepsItsPixels()
    {
        ImageCanvas canvas(20, 20);
        canvas.SetPenWidth(2);
        canvas.SetPenColor(COLOR_RED);
        canvas.MoveTo(2, 5);
        canvas.LineTo(10, 5);
        const QImage copy = canvas.Picture();
        canvas.LineTo(10, 15);
        canvas.FillRect(0, 0, 5, 5, COLOR_BLUE);

        CheckProbes(copy, {{10, 12, COLOR_WHITE, "copy"}, {1, 1, COLOR_WHITE, "copy"}, {5, 5, COLOR_RED, "copy"}});
        CheckProbes(canvas.Picture(), {{10, 12, COLOR_RED, "canvas"}, {1, 1, COLOR_BLUE, "canvas"}});
    }
};

QTEST_MAIN(WaveformPictureTest)
#include "test_waveform_picture.moc"

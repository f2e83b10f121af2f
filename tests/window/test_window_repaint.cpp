// What the window repaints when only the waveform picture changes, and that the screen then
// still shows exactly what a complete fresh paint of the window would show.
#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "support/ScreenSamples.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "WaveformImage.h"
#include "InProcessUsb.h"

namespace {
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The window as the screen shows it, against the same window painted afresh.
QString ScreenDiffers(TForm1& form)
{
    const QImage onScreen = form.windowHandle()->screen()->grabWindow(form.winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
    const QImage fresh = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (onScreen.size() != fresh.size())
        return QStringLiteral("size %1x%2 against %3x%4")
            .arg(onScreen.width()).arg(onScreen.height()).arg(fresh.width()).arg(fresh.height());
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            if (onScreen.pixel(x, y) != fresh.pixel(x, y))
                return QStringLiteral("pixel (%1,%2): %3 on the screen, %4 painted afresh")
                    .arg(x).arg(y).arg(onScreen.pixel(x, y), 8, 16).arg(fresh.pixel(x, y), 8, 16);
    return {};
}
}  // namespace

class WindowRepaintTest : public QObject {
    Q_OBJECT

private slots:
    void scrollingPaintsThePictureNotTheNoteFields()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        Controls(form).TrackBar1->setValue(1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Settle();
        PaintCounter picture(Controls(form).Image1);
        PaintCounter bar(Controls(form).ScrollBar1);
        std::vector<std::unique_ptr<PaintCounter>> notes;
        for (QLineEdit* note : Controls(form).Edit)
            notes.push_back(std::make_unique<PaintCounter>(note));

        for (int position = 1; position <= 3; ++position) {
            Controls(form).ScrollBar1->setValue(position);
            Settle();
        }
        QCOMPARE(picture.count, 3);
        // The thumb stays on its pixels after the first step (which leaves the start, where the
        // bar looks different): neither the bar nor the run label over its last row repaints it.
        QCOMPARE(bar.count, 1);
        for (int n = 0; n < 8; ++n)
            QVERIFY2(notes[n]->count == 0, qPrintable(QStringLiteral("Edit%1 painted %2 times").arg(n + 3).arg(notes[n]->count)));
    }

    void screenMatchesAFreshPaint()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        SampleArray samples{};
        for (int i = 0; i < SAMPLE_COUNT; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37);
        PutSamples(form.Logic().screen, samples);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Settle();
        QString differs = ScreenDiffers(form);
        QVERIFY2(differs.isEmpty(), qPrintable("after the start: " + differs));

        const struct Step {
            const char* what;
            std::function<void()> act;
        } steps[] = {
            {"scrolled by one", [&] { Controls(form).ScrollBar1->setValue(1); }},
            {"marker on the picture's first column", [&] { QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, {}, QPoint(0, 5)); }},
            {"scrolled with the marker there", [&] { Controls(form).ScrollBar1->setValue(2); }},
            {"marker moved away", [&] { QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, {}, QPoint(200, 5)); }},
            {"zoom 1 and refreshed", [&] { Controls(form).TrackBar1->setValue(1); form.Button7Click(); }},
            {"scrolled by a hundred", [&] { Controls(form).ScrollBar1->setValue(Controls(form).ScrollBar1->value() + 100); }},
            {"scrolled to the end", [&] { Controls(form).ScrollBar1->setValue(Controls(form).ScrollBar1->maximum()); }},
            {"one back from the end", [&] { Controls(form).ScrollBar1->setValue(Controls(form).ScrollBar1->maximum() - 1); }},
            {"back at the start", [&] { Controls(form).ScrollBar1->setValue(0); }},
            {"note typed", [&] { Controls(form).Edit[2]->setText(QStringLiteral("时钟")); }},
        };
        for (const Step& step : steps) {
            step.act();
            Settle();
            differs = ScreenDiffers(form);
            QVERIFY2(differs.isEmpty(), qPrintable(QString::fromUtf8(step.what) + ": " + differs));
        }
    }

    // Runs of single scroll steps, as when the thumb is dragged: each step may show the picture by
    // moving what the screen already shows, and must still leave every pixel as a fresh paint.
    void scrollRunsMatchAFreshPaint()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        SampleArray samples{};
        for (int i = 0; i < SAMPLE_COUNT; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 37) ^ (i >> 3));
        PutSamples(form.Logic().screen, samples);
        Controls(form).TrackBar1->setValue(1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Button7Click();
        Settle();

        const auto steps = [&](int count, int by) {
            for (int i = 0; i < count; ++i)
                Controls(form).ScrollBar1->setValue(Controls(form).ScrollBar1->value() + by);
        };
        const struct Run {
            const char* what;
            std::function<void()> act;
        } runs[] = {
            {"forward", [&] { steps(1, 1); }},
            {"back", [&] { steps(1, -1); }},
            {"two at once", [&] { steps(2, 1); }},
            {"marker set", [&] { QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, {}, QPoint(150, 5)); }},
            {"forward with the marker", [&] { steps(1, 1); }},
            {"back with the marker", [&] { steps(1, -1); }},
            {"marker on the first column", [&] { QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, {}, QPoint(0, 5)); }},
            {"forward, marker on the first column", [&] { steps(1, 1); }},
            {"marker on the last column", [&] { QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, {}, QPoint(499, 5)); }},
            {"back, marker on the last column", [&] { steps(1, -1); }},
            {"zoom 3", [&] { Controls(form).TrackBar1->setValue(3); form.Button7Click(); }},
            {"forward at zoom 3", [&] { steps(1, 1); }},
            {"back at zoom 3", [&] { steps(1, -1); }},
            {"zoom 1 again", [&] { Controls(form).TrackBar1->setValue(1); form.Button7Click(); }},
            {"filtered", [&] { form.Button9Click(); }},
            {"forward after the filter", [&] { steps(1, 1); }},
            {"channel hidden", [&] { Controls(form).CheckBox[3]->setChecked(false); form.Button7Click(); }},
            {"back with a channel hidden", [&] { steps(1, -1); }},
            {"at the end", [&] { Controls(form).ScrollBar1->setValue(Controls(form).ScrollBar1->maximum()); }},
            {"forward past the end", [&] { steps(1, 1); }},
            {"back from the end", [&] { steps(1, -1); }},
            {"at the start", [&] { Controls(form).ScrollBar1->setValue(0); }},
            {"back past the start", [&] { steps(1, -1); }},
            {"forward from the start", [&] { steps(1, 1); }},
        };
        for (const Run& run : runs) {
            run.act();
            Settle();
            const QString differs = ScreenDiffers(form);
            QVERIFY2(differs.isEmpty(), qPrintable(QString::fromUtf8(run.what) + ": " + differs));
        }
        // A long run one step at a time, each step shown before the next.
        for (int i = 0; i < 40; ++i) {
            steps(1, i < 20 ? 1 : -1);
            Settle();
        }
        const QString differs = ScreenDiffers(form);
        QVERIFY2(differs.isEmpty(), qPrintable("after a run of 40 steps: " + differs));
    }
};

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    WindowRepaintTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_repaint.moc"

#include "MainViewWheel.h"

#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>

#include "TForm1.h"
#include "WaveformImage.h"
#include "ViewNavigation.h"

namespace {
constexpr int NOTCH = QWheelEvent::DefaultDeltasPerStep;  // 120 eighths of a degree
}

MainViewWheel::MainViewWheel(TForm1& form) : QObject(&form), form_(form), image_(form.Image1)
{
    image_->installEventFilter(this);
}

bool MainViewWheel::eventFilter(QObject* watched, QEvent* event)
{
    // Events reach the filter while the window is being destroyed too: nothing of the form is
    // touched before the event is known to be a wheel turn over the picture.
    if (event->type() != QEvent::Wheel || watched != image_)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    pendingDelta_ += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = pendingDelta_ / NOTCH;
    pendingDelta_ -= notches * NOTCH;
    if (notches != 0) {
        // Turned away from the operator: earlier samples, or a closer look.
        if (wheel->modifiers() & Qt::ControlModifier)
            Zoom(notches, static_cast<int>(wheel->position().x()));
        else
            Scroll(-notches);
    }
    wheel->accept();
    return true;
}

void MainViewWheel::Scroll(int notchesLater)
{
    const ShownSpan& shown = form_.Logic().view.LastShown();
    const int visible = shown.visibleCount > 0 ? shown.visibleCount : form_.Image1->width() / form_.TrackBar1->value();
    form_.ScrollBar1->setValue(form_.ScrollBar1->value() + notchesLater * WheelScrollStep(visible));
}

void MainViewWheel::Zoom(int steps, int pointerX)
{
    const int before = form_.TrackBar1->value();
    form_.TrackBar1->setValue(before + steps);  // one step a notch; the slider keeps to 1 .. 10
    const int zoom = form_.TrackBar1->value();
    if (zoom == before)
        return;
    const ShownSpan& shown = form_.Logic().view.LastShown();
    const int start = StartKeepingPointer(form_.ScrollBar1->value(), shown.visibleCount > 0 ? shown.pixelsPerSample : before,
                                          zoom, pointerX, form_.Image1->width(), TRACE_LEFT_X, SAMPLE_COUNT);
    // The redraw sets the scroll range of the new zoom; the move after it redraws once more
    // through the scroll bar's change event when the start changes.
    form_.Logic().view.ShowData();
    form_.ScrollBar1->setValue(start);
}

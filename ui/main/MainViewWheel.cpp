#include "MainViewWheel.h"

#include <QWheelEvent>
#include <QWidget>

#include "ScreenModel.h"
#include "ViewNavigation.h"

namespace {
constexpr int NOTCH = QWheelEvent::DefaultDeltasPerStep;  // 120 eighths of a degree
}

MainViewWheel::MainViewWheel(ScreenModel& model, QWidget& picture)
    : QObject(&picture), model_(model), picture_(picture)
{
    picture_.installEventFilter(this);
}
bool MainViewWheel::eventFilter(QObject* watched, QEvent* event)
{
    // Events reach the filter while the window is being destroyed too: nothing of the form is
    // touched before the event is known to be a wheel turn over the picture.
    if (event->type() != QEvent::Wheel || watched != &picture_)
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
    const MainViewSpan& shown = model_.MainView();
    if (shown.visibleCount == 0)
        return;
    model_.MoveMainView(shown.startSample + notchesLater * WheelScrollStep(shown.visibleCount));
}

void MainViewWheel::Zoom(int steps, int pointerX) { model_.StepMainViewZoom(steps, pointerX); }

/*
 * Tells whether one screen frame has passed since the last let-through paint.
 */
#include "DisplayFramePacer.h"

#include <QScreen>
#include <QWidget>

namespace {
constexpr double FALLBACK_REFRESH_HZ = 60.0;
}

double FrameIntervalMs(const QWidget& widget)
{
    const QScreen* screen = widget.screen();
    const double hz = screen != nullptr && screen->refreshRate() > 1.0 ? screen->refreshRate() : FALLBACK_REFRESH_HZ;
    return 1000.0 / hz;
}

bool DisplayFramePacer::FrameDue(const QWidget& widget) const
{
    // Nothing painted yet lets the first paint through; at 60 Hz a frame is 16.7 ms.
    return !lastPaint_.isValid() || lastPaint_.nsecsElapsed() >= FrameIntervalMs(widget) * 1e6;
}

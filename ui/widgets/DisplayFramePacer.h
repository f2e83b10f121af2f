#pragma once
// Paces a control that is painted while a handler holds the window (the read-back's progress
// bar): painting it more often than the screen shows a new frame costs time and shows nothing.
#include <QElapsedTimer>

class QWidget;

// The time between two frames of the screen the widget is on (60 Hz when the screen does not say).
double FrameIntervalMs(const QWidget& widget);

class DisplayFramePacer {
public:
    // Whether a frame of the widget's screen has passed since the last paint let through.
    bool FrameDue(const QWidget& widget) const;
    // Starts the next frame from now.
    void Painted() { lastPaint_.start(); }

private:
    QElapsedTimer lastPaint_;
};

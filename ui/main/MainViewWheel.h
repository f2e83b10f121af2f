#pragma once
// The wheel over the main waveform picture: a notch scrolls the view by a tenth of what it
// shows; with Ctrl a notch moves the zoom one step, the sample under the pointer staying where
// it is when the scroll range allows. Both go through the screen model, which the main window
// applies through its scroll bar and zoom slider.
#include <QObject>

class QWidget;
class ScreenModel;

class MainViewWheel final : public QObject {
public:
    MainViewWheel(ScreenModel& model, QWidget& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Scroll(int notchesLater);
    void Zoom(int steps, int pointerX);

    ScreenModel& model_;
    QWidget& picture_;
    // Eighths of a degree not yet used up by whole notches (fine-grained wheels and touchpads).
    int pendingDelta_ = 0;
};

#pragma once
// The wheel over the main waveform picture: a notch scrolls the view by a tenth of what it
// shows, through ScrollBar1, so that the window's own change event redraws; with Ctrl a notch
// moves the zoom slider TrackBar1 one step and redraws at once, the sample under the pointer
// staying where it is when the scroll range allows.
#include <QObject>

class TForm1;

class MainViewWheel final : public QObject {
public:
    explicit MainViewWheel(TForm1& form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Scroll(int notchesLater);
    void Zoom(int steps, int pointerX);

    TForm1& form_;
    QObject* image_;
    // Eighths of a degree not yet used up by whole notches (fine-grained wheels and touchpads).
    int pendingDelta_ = 0;
};

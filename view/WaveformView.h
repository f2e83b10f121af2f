#pragma once
// The eight channels as step traces, with zoom, scrolling and the measurement marker.
#include "shared/CaptureState.h"
#include "shared/WindowOps.h"

class WaveformView {
public:
    WaveformView(WindowOps& window, CaptureState& state);

    // Redraws the whole picture and both labels from the capture.
    void ShowData();

    void FormShow() { ShowData(); }
    void Button7Click() { ShowData(); }
    void ScrollBar1Change() { ShowData(); }
    void Image1MouseMove(int x) { state_.PointerX = x; }
    void Image1Click()
    {
        state_.MarkerX = state_.PointerX;
        ShowData();
    }

private:
    WindowOps& window_;
    CaptureState& state_;
};

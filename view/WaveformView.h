#pragma once
// The eight channels as step traces, with zoom, scrolling and the measurement marker.
#include "shared/CaptureState.h"
#include "shared/WindowOps.h"

// Geometry of the picture, in image pixels.
inline constexpr int TRACE_LEFT_X = 3;        // left edge of the first visible sample; origin of the marker offset
inline constexpr int FIRST_BASELINE_Y = 30;   // low level of row D1
inline constexpr int ROW_PITCH = 30;          // between the baselines of neighbouring rows
inline constexpr int HIGH_RISE = 10;          // a high level stands this far above its baseline
inline constexpr int TRACE_PEN_WIDTH = 2;
inline constexpr int MARKER_PEN_WIDTH = 1;

inline constexpr Rgb EVEN_SAMPLE_COLOR = COLOR_RED;
inline constexpr Rgb ODD_SAMPLE_COLOR = COLOR_BLUE;
inline constexpr Rgb MARKER_COLOR = COLOR_GREEN;
inline constexpr Rgb BACKGROUND_COLOR = COLOR_WHITE;

// What the last redraw showed, for the views that follow this one.
struct ShownSpan {
    int startSample = 0;
    int visibleCount = 0;
    int pixelsPerSample = 1;
    int markerSample = 0;
};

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

    const ShownSpan& LastShown() const { return shown_; }

private:
    WindowOps& window_;
    CaptureState& state_;
    ShownSpan shown_;
};

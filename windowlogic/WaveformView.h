#pragma once
// The eight channels as step traces, with zoom, scrolling and the measurement marker.
#include <cstdint>
#include <functional>

#include "MarkerState.h"
#include "SamplingState.h"
#include "ScreenCapture.h"
#include "ShownSpan.h"
#include "WaveformGeometry.h"
#include "WindowOps.h"

inline constexpr Rgb EVEN_SAMPLE_COLOR = COLOR_RED;
inline constexpr Rgb ODD_SAMPLE_COLOR = COLOR_BLUE;
inline constexpr Rgb MARKER_COLOR = COLOR_GREEN;
inline constexpr Rgb BACKGROUND_COLOR = COLOR_WHITE;

class WaveformView {
public:
    WaveformView(WindowOps& window, const ScreenCapture& screen, const SamplingState& setting, MarkerState& marker);

    // Redraws the whole picture and both labels from the capture.
    void Redraw();

    // The pointer moved over the picture.
    void TrackPointer(int x) { marker_.PointerX = x; }
    // A click puts the marker where the pointer is.
    void PlaceMarker()
    {
        marker_.MarkerX = marker_.PointerX;
        Redraw();
    }

    // The run-log line of the segment of a long recording on screen; nothing when the capture on
    // screen is the whole recording.
    void LogSegmentShown();

    const ShownSpan& LastShown() const { return shown_; }
    // Told after every redraw what it showed.
    std::function<void(const ShownSpan&)> onShown;

private:
    // Sets the scroll bar's range for the samples that fit; returns the first sample shown.
    int ScrollRange(int visibleCount);
    // A sample of the segment on screen, numbered within the whole recording.
    std::int64_t WholeSample(int sample) const;
    // Label7: where the view starts.
    void ShowStartLabel(int startSample);
    // Label8: the sample under the marker, its value and its distance from the start; returns that sample.
    int ShowMarkerLabel(int startSample, int pixelsPerSample);
    // The shown channels as step traces, coloured by the sample's index.
    void DrawTraces(Canvas& canvas, int startSample, int visibleCount, int pixelsPerSample);
    void DrawMarker(Canvas& canvas, int height);

    WindowOps& window_;
    // The period the labels time samples with.
    double LabelPeriodUs() const;

    const ScreenCapture& screen_;
    const SamplingState& setting_;
    MarkerState& marker_;
    ShownSpan shown_;
};

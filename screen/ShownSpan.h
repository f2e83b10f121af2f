#pragma once
// What the main window's last redraw showed, for the views that follow it: samples of the
// segment on screen.

struct ShownSpan {
    int startSample = 0;
    int visibleCount = 0;
    int pixelsPerSample = 1;
    int markerSample = 0;

    friend bool operator==(const ShownSpan&, const ShownSpan&) = default;
};

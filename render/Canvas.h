#pragma once
// Drawing surface of the waveform image: a retained picture that the window repaints from.
#include <cstdint>

// 0xRRGGBB
using Rgb = std::uint32_t;

inline constexpr Rgb COLOR_WHITE = 0xFFFFFF;
inline constexpr Rgb COLOR_RED = 0xFF0000;
inline constexpr Rgb COLOR_BLUE = 0x0000FF;
inline constexpr Rgb COLOR_GREEN = 0x008000;

// One bit of a run of samples as a step trace: for every sample, an edge from the pen's level
// to the sample's level, then a run of pixelsPerSample at it, in the colour of the sample's index.
struct StepTrace {
    const std::uint8_t* samples = nullptr;  // the trace shows samples[first] .. samples[first + count - 1]
    int first = 0;
    int count = 0;
    unsigned bit = 0;
    int left = 0;      // x of the first sample's edge
    int baseline = 0;  // y of a low sample
    int rise = 0;      // a high sample stands this far above the baseline
    int pixelsPerSample = 1;
    Rgb evenColor = 0;  // samples with an even index
    Rgb oddColor = 0;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Fills the pixels from (left, top) up to but excluding (right, bottom).
    virtual void FillRect(int left, int top, int right, int bottom, Rgb color) = 0;
    virtual void SetPenWidth(int width) = 0;
    virtual void SetPenColor(Rgb color) = 0;
    // Moves the pen without drawing.
    virtual void MoveTo(int x, int y) = 0;
    // Draws from the pen's position to (x, y), which becomes the pen's position.
    virtual void LineTo(int x, int y) = 0;
    // Draws the trace from the pen's position, which the caller has put at (left, some level).
    // By default as pen colours and lines; a surface may override it to draw the same pixels, and
    // leave the pen in the same state, faster.
    virtual void DrawStepTrace(const StepTrace& trace);
};

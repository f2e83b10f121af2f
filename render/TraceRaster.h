#pragma once
// Step traces of the two-pixel trace pen drawn straight into 32-bit pixels, a pixel row at a
// time: every trace has only three kinds of rows (around the high level, between the levels,
// around the low level), so each kind is worked out once for the whole trace and laid over its
// rows. Draws exactly the pixels that stamping the trace's lines one by one gives.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Canvas.h"
#include "PixelRows.h"

// Where the pen stands: before a trace it gives the level the first edge starts from; after it,
// what the trace's last line left.
struct PenState {
    int width;
    int x;
    int y;
    std::uint32_t color;  // as stored in the pixels
};

class TraceRaster {
public:
    // Draws the trace and moves the pen as its lines would. False, with nothing drawn, for a trace
    // it does not handle (another pen width, a pen not at the trace's start, levels closer than the
    // pen is wide): the caller then draws it line by line.
    bool Draw(PixelRows picture, const StepTrace& trace, PenState& pen);

private:
    const std::uint32_t* Colors(const StepTrace& trace, int slots);

    // Kept between traces: no allocation per redraw.
    std::vector<std::uint32_t> scratch_;
    std::vector<std::uint32_t> noRun_;
    std::vector<std::uint32_t> colors_;
    std::uint32_t colorsEven_ = 0;
    std::uint32_t colorsOdd_ = 0;
    int colorsParity_ = 0;
};

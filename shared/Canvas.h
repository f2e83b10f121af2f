#pragma once
// Drawing surface of the waveform image: a retained picture that the window repaints from.
#include <cstdint>

// 0xRRGGBB
using Rgb = std::uint32_t;

inline constexpr Rgb COLOR_WHITE = 0xFFFFFF;
inline constexpr Rgb COLOR_RED = 0xFF0000;
inline constexpr Rgb COLOR_BLUE = 0x0000FF;
inline constexpr Rgb COLOR_GREEN = 0x008000;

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
};

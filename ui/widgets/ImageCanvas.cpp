#include "ImageCanvas.h"

#include <algorithm>
#include <cstdlib>

ImageCanvas::ImageCanvas(int width, int height)
    : image_(width, height, QImage::Format_RGB32),
      width_(image_.width()),
      height_(image_.height()),
      stride_(image_.bytesPerLine() / 4)
{
    image_.fill(Qt::white);
}

void ImageCanvas::FillRect(int left, int top, int right, int bottom, Rgb color)
{
    const QRgb pixel = 0xFF000000u | color;
    // The whole picture goes through Qt's vectorised fill: it is half a megabyte, every redraw.
    if (left <= 0 && top <= 0 && right >= width_ && bottom >= height_) {
        image_.fill(pixel);
        pixels_ = nullptr;
    } else {
        Fill(left, top, right - 1, bottom - 1, pixel);
    }
}

// The view's hot path: thousands of short horizontal and vertical lines per redraw.
void ImageCanvas::LineTo(int x, int y)
{
    if (x == penX_ || y == penY_) {
        const int lo = penWidth_ / 2;
        const int hi = penWidth_ - 1 - lo;
        Fill(std::min(x, penX_) - lo, std::min(y, penY_) - lo, std::max(x, penX_) + hi, std::max(y, penY_) + hi, pen_);
    } else {
        SlantedLine(penX_, penY_, x, y);
    }
    penX_ = x;
    penY_ = y;
}

// A redraw at zoom 1 is 4000 edges and 4000 runs: drawn a pixel row at a time instead.
void ImageCanvas::DrawStepTrace(const StepTrace& trace)
{
    PenState pen{penWidth_, penX_, penY_, pen_};
    if (!traces_.Draw({Pixels(), stride_, width_, height_}, trace, pen)) {
        Canvas::DrawStepTrace(trace);
        return;
    }
    penX_ = pen.x;
    penY_ = pen.y;
    pen_ = pen.color;
}

inline void ImageCanvas::Fill(int x0, int y0, int x1, int y1, QRgb color)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    if (x0 > x1 || y0 > y1)
        return;
    QRgb* row = Pixels() + y0 * stride_ + x0;
    const int count = x1 - x0 + 1;
    const int rows = y1 - y0 + 1;
    if (count == 2) {
        // The trace pen's vertical edges: two pixels a row, without an inner loop.
        for (int r = 0; r < rows; ++r, row += stride_) {
            row[0] = color;
            row[1] = color;
        }
        return;
    }
    for (int r = 0; r < rows; ++r, row += stride_)
        for (int i = 0; i < count; ++i)
            row[i] = color;
}

void ImageCanvas::SlantedLine(int x0, int y0, int x1, int y1)
{
    // Bresenham, stamping the square pen at every step.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    const int lo = penWidth_ / 2, hi = penWidth_ - 1 - lo;
    int err = dx + dy;
    for (;;) {
        Fill(x0 - lo, y0 - lo, x0 + hi, y0 + hi, pen_);
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

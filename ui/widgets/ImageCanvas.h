#pragma once
// The waveform picture: a QImage of the image control's size, drawn into directly.
// Every line the view draws is horizontal or vertical, so lines are stamped straight
// into the pixels: a line of pen width w covers the rectangle that a w x w square pen
// sweeps from one end to the other, the square spanning x - w/2 .. x - w/2 + w - 1.
#include <QImage>

#include "TraceRaster.h"
#include "Canvas.h"

class ImageCanvas final : public Canvas {
public:
    ImageCanvas(int width, int height);

    // Handing the picture out may let the caller share its pixels, so the next
    // drawing fetches them again (which detaches a shared copy).
    const QImage& Picture() const
    {
        pixels_ = nullptr;
        return image_;
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void FillRect(int left, int top, int right, int bottom, Rgb color) override;
    void SetPenWidth(int width) override { penWidth_ = width < 1 ? 1 : width; }
    void SetPenColor(Rgb color) override { pen_ = 0xFF000000u | color; }
    void MoveTo(int x, int y) override
    {
        penX_ = x;
        penY_ = y;
    }
    void LineTo(int x, int y) override;
    void DrawStepTrace(const StepTrace& trace) override;

private:
    // Fills the pixel rectangle [x0, x1] x [y0, y1] (inclusive), clipped to the picture.
    void Fill(int x0, int y0, int x1, int y1, QRgb color);
    // A slanted line, which the waveform never draws; kept correct, not fast.
    void SlantedLine(int x0, int y0, int x1, int y1);
    QRgb* Pixels()
    {
        if (!pixels_)
            pixels_ = reinterpret_cast<QRgb*>(image_.bits());
        return pixels_;
    }

    QImage image_;
    int width_;
    int height_;
    qsizetype stride_;  // in pixels
    mutable QRgb* pixels_ = nullptr;
    int penWidth_ = 1;
    QRgb pen_ = 0xFF000000u;
    int penX_ = 0;
    int penY_ = 0;
    TraceRaster traces_;
};

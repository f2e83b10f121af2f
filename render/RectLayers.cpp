/*
 * Gathers rectangles into colour layers and fills them into pixel rows. Clear only resets the
 * count, so Begin reuses the kept layers and their vectors. Add extends the last rectangle of a
 * layer when the new one continues it on the same rows. FillLayers paints the layers in order, so
 * later layers cover earlier ones.
 */
#include "RectLayers.h"

#include <algorithm>

void RectLayers::Begin(std::uint32_t color)
{
    if (used_ == layers_.size())
        layers_.emplace_back();
    RectLayer& layer = layers_[used_++];
    layer.color = color;
    // clear keeps the vector's capacity from the last picture.
    layer.rects.clear();
}

void RectLayers::Add(PixelRect rect)
{
    // A rectangle added before any Begin is dropped.
    if (rect.Empty() || used_ == 0)
        return;
    std::vector<PixelRect>& rects = layers_[used_ - 1].rects;
    if (!rects.empty()) {
        PixelRect& last = rects.back();
        // Last {0,5,10,8} with {10,5,14,8} becomes {0,5,14,8}.
        if (last.top == rect.top && last.bottom == rect.bottom && last.right == rect.left) {
            last.right = rect.right;
            return;
        }
    }
    rects.push_back(rect);
}

namespace {

// Runs this long and shorter are filled pixel by pixel; longer ones are copied from their start,
// a memmove, which is vectorised whatever the compiler does with a fill's loop.
constexpr int SHORT_RUN = 16;

void FillRun(std::uint32_t* run, int length, std::uint32_t color)
{
    const int start = std::min(length, SHORT_RUN);
    std::fill(run, run + start, color);
    // Each copy doubles the filled part. With a length of 40: 16 pixels are filled, 16 are copied
    // to 16..32, then 8 to 32..40.
    for (int done = start; done < length; done *= 2)
        std::copy_n(run, std::min(done, length - done), run + done);
}

}  // namespace

void FillLayers(const PixelRows& picture, std::span<const RectLayer> layers)
{
    for (const RectLayer& layer : layers)
        for (const PixelRect& r : layer.rects) {
            const int left = std::max(r.left, 0), right = std::min(r.right, picture.width);
            const int top = std::max(r.top, 0), bottom = std::min(r.bottom, picture.height);
            if (left >= right || top >= bottom)
                continue;
            const int length = right - left;
            std::uint32_t* const firstRow = picture.Row(top) + left;
            FillRun(firstRow, length, layer.color);
            // The later rows copy the finished first row.
            for (int y = top + 1; y < bottom; ++y) {
                if (length <= SHORT_RUN)
                    std::fill_n(picture.Row(y) + left, length, layer.color);
                else
                    std::copy_n(firstRow, length, picture.Row(y) + left);
            }
        }
}

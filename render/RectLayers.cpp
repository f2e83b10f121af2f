#include "RectLayers.h"

#include <algorithm>

void RectLayers::Begin(std::uint32_t color)
{
    if (used_ == layers_.size())
        layers_.emplace_back();
    RectLayer& layer = layers_[used_++];
    layer.color = color;
    layer.rects.clear();
}

void RectLayers::Add(PixelRect rect)
{
    if (rect.Empty() || used_ == 0)
        return;
    std::vector<PixelRect>& rects = layers_[used_ - 1].rects;
    if (!rects.empty()) {
        PixelRect& last = rects.back();
        if (last.top == rect.top && last.bottom == rect.bottom && last.right == rect.left) {
            last.right = rect.right;
            return;
        }
    }
    rects.push_back(rect);
}

void FillLayers(const PixelRows& picture, std::span<const RectLayer> layers)
{
    for (const RectLayer& layer : layers)
        for (const PixelRect& r : layer.rects) {
            const int left = std::max(r.left, 0), right = std::min(r.right, picture.width);
            const int top = std::max(r.top, 0), bottom = std::min(r.bottom, picture.height);
            if (left >= right)
                continue;
            for (int y = top; y < bottom; ++y)
                std::fill(picture.Row(y) + left, picture.Row(y) + right, layer.color);
        }
}

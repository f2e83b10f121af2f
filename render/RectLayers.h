#pragma once
// A picture as layers of filled rectangles, each layer one colour laid over those before it.
// Toolkit-free, so that one description of a picture goes into pixels here and into any
// painter (a vector file) elsewhere, and both show the same.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "PixelRows.h"

// The pixels from (left, top) up to but excluding (right, bottom).
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

struct RectLayer {
    std::uint32_t color = 0;  // 0xAARRGGBB
    std::vector<PixelRect> rects;
};

class RectLayers {
public:
    // Starts a new picture; the memory of the last one is kept for it.
    void Clear() { used_ = 0; }
    // Starts a layer of one colour over the layers before it.
    void Begin(std::uint32_t color);
    // Adds a rectangle to the layer begun last. An empty one is left out; one that goes on from
    // the last one on the same rows joins it.
    void Add(PixelRect rect);
    std::span<const RectLayer> Layers() const { return {layers_.data(), used_}; }

private:
    std::vector<RectLayer> layers_;
    std::size_t used_ = 0;
};

// Fills the layers into the pixels in order, each rectangle clipped to the picture.
void FillLayers(const PixelRows& picture, std::span<const RectLayer> layers);

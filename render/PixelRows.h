#pragma once
// A picture's 32-bit pixels as rows in memory, whatever holds them (a QImage, a plain buffer):
// what the rasterisers draw into.
#include <cstddef>
#include <cstdint>

struct PixelRows {
    std::uint32_t* pixels;
    std::ptrdiff_t stride;  // in pixels, from one row's start to the next's
    int width;
    int height;

    std::uint32_t* Row(int y) const { return pixels + y * stride; }
};

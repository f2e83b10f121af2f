#pragma once
// A 32-bit QImage's pixels for the toolkit-free rasterisers. Fetching them detaches an image
// that shares its pixels.
#include <QImage>
#include <cstdint>

#include "PixelRows.h"

inline PixelRows PixelsOf(QImage& image)
{
    Q_ASSERT(image.depth() == 32);
    return {reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4, image.width(), image.height()};
}

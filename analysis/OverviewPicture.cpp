#include "analysis/OverviewPicture.h"

#include <algorithm>

namespace {

void FillColumn(const PixelImage& image, int x, int top, int bottom, std::uint32_t color)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height - 1);
    std::uint32_t* pixel = image.pixels + static_cast<std::ptrdiff_t>(top) * image.stride + x;
    for (int y = top; y <= bottom; ++y, pixel += image.stride)
        *pixel = color;
}

}  // namespace

void DrawOverviewTraces(const PixelImage& image, const CaptureSummary& summary, const ColumnMap& map,
                        const OverviewGeometry& geometry, const OverviewColors& colors,
                        std::vector<RangeLevels>& levels)
{
    const int left = std::max(geometry.traceLeft, 0);
    const int top = std::max(geometry.traceTop, 0);
    if (left >= image.width || top >= image.height)
        return;
    for (int y = top; y < image.height; ++y)
        std::fill_n(image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride + left, image.width - left,
                    colors.background);

    const int columns = std::min(map.columns, image.width - left);
    ColumnLevels(summary, map, levels);
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        const int highY = geometry.HighY(channel);
        const int lowY = geometry.LowY(channel);
        const int ruleY = geometry.traceTop + (channel + 1) * geometry.rowHeight - 1;
        if (ruleY >= top && ruleY < image.height)
            std::fill_n(image.pixels + static_cast<std::ptrdiff_t>(ruleY) * image.stride + left, image.width - left,
                        colors.rowRule);
        ColumnLevel previous = ColumnLevel::Changes;
        for (int c = 0; c < columns; ++c) {
            const int x = left + c;
            const ColumnLevel level = LevelOf(levels[c], channel);
            // A column that changes, or a level other than the column before's, spans low to high.
            if (level == ColumnLevel::Changes || (c > 0 && previous != ColumnLevel::Changes && level != previous))
                FillColumn(image, x, highY, lowY, colors.trace);
            else
                FillColumn(image, x, level == ColumnLevel::High ? highY : lowY,
                           level == ColumnLevel::High ? highY : lowY, colors.trace);
            previous = level;
        }
    }
}

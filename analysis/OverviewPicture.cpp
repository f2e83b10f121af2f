#include "OverviewPicture.h"

#include <algorithm>

namespace {

std::uint32_t* Row(const PixelImage& image, int y) { return image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride; }

// What a column of one channel shows: its low line, its high line, or both and the edge between.
enum class Mark : std::uint8_t { Low, High, Both };

}  // namespace

// Row by row, so that every pixel is written once and in memory order: the rows of a channel
// are its high line, its low line, the rows between them (alike, so copied) and background.
void DrawOverviewTraces(const PixelImage& image, const CaptureSummary& summary, const ColumnMap& map,
                        const OverviewGeometry& geometry, const OverviewColors& colors,
                        std::vector<RangeLevels>& levels, ShadedColumns shaded)
{
    const CaptureSummary* const one[] = {&summary};
    DrawOverviewTraces(image, one, map, geometry, colors, levels, shaded);
}

void DrawOverviewTraces(const PixelImage& image, std::span<const CaptureSummary* const> groups, const ColumnMap& map,
                        const OverviewGeometry& geometry, const OverviewColors& colors,
                        std::vector<RangeLevels>& levels, ShadedColumns shaded)
{
    const int left = std::max(geometry.traceLeft, 0);
    const int top = std::max(geometry.traceTop, 0);
    if (left >= image.width || top >= image.height)
        return;
    const int width = image.width - left;
    const int columns = std::min(map.columns, width);
    // The levels of one group of eight channels at a time, the channels' group in turn.
    std::size_t levelsOf = groups.size();

    // The background of one row of the traces, shaded columns included.
    std::vector<std::uint32_t> background(static_cast<std::size_t>(width), colors.background);
    shaded.first = std::clamp(shaded.first, 0, width);
    shaded.end = std::clamp(shaded.end, shaded.first, width);
    std::fill(background.begin() + shaded.first, background.begin() + shaded.end, colors.shadedBackground);
    const auto plain = [&](int y) { std::copy(background.begin(), background.end(), Row(image, y) + left); };

    std::vector<Mark> marks(static_cast<std::size_t>(columns));

    int y = top;
    for (int channel = 0; channel < geometry.channelCount && y < image.height; ++channel) {
        const auto group = static_cast<std::size_t>(channel / CHANNEL_COUNT);
        if (geometry.RowOf(channel) < 0 || group >= groups.size())
            continue;
        if (group != levelsOf) {
            ColumnLevels(*groups[group], map, levels);
            levelsOf = group;
        }
        // A column that changes, or whose level differs from the column before's, spans low to high.
        ColumnLevel previous = ColumnLevel::Changes;
        for (int c = 0; c < columns; ++c) {
            const ColumnLevel level = LevelOf(levels[c], channel % CHANNEL_COUNT);
            const bool edge = level == ColumnLevel::Changes || (previous != ColumnLevel::Changes && c > 0 && level != previous);
            marks[c] = edge ? Mark::Both : level == ColumnLevel::High ? Mark::High : Mark::Low;
            previous = level;
        }
        const std::uint32_t trace = colors.trace[channel % CHANNEL_COUNT];
        const auto line = [&](int lineY, auto drawn) {
            std::uint32_t* pixel = Row(image, lineY) + left;
            for (int c = 0; c < columns; ++c)
                pixel[c] = drawn(marks[c]) ? trace : background[c];
            std::copy(background.begin() + columns, background.end(), pixel + columns);
        };
        const int highY = geometry.HighY(channel);
        const int lowY = geometry.LowY(channel);
        const int rowEnd = std::min(geometry.RowTop(channel) + geometry.rowHeight, image.height);
        int firstBetween = -1;
        for (; y < rowEnd; ++y) {
            std::uint32_t* pixel = Row(image, y) + left;
            if (y == rowEnd - 1 && y > lowY)
                std::fill_n(pixel, width, colors.rowRule);
            else if (y == highY)
                line(y, [](Mark m) { return m != Mark::Low; });
            else if (y == lowY)
                line(y, [](Mark m) { return m != Mark::High; });
            else if (y < highY || y > lowY)
                plain(y);
            else if (firstBetween >= 0)
                std::copy_n(Row(image, firstBetween) + left, width, pixel);
            else {
                line(y, [](Mark m) { return m == Mark::Both; });
                firstBetween = y;
            }
        }
    }
    for (; y < image.height; ++y)
        plain(y);
}

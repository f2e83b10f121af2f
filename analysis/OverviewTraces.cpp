#include "OverviewTraces.h"

#include <algorithm>

namespace {

// What a column of one channel shows: its low line, its high line, or both and the edge between.
enum class Mark : std::uint8_t { Low, High, Both };

// A column that changes, or whose steady level differs from the column before's, spans low to high.
void MarkColumns(const std::vector<RangeLevels>& levels, int bit, std::vector<Mark>& marks)
{
    ColumnLevel previous = ColumnLevel::Changes;
    for (std::size_t c = 0; c < marks.size(); ++c) {
        const ColumnLevel level = LevelOf(levels[c], bit);
        const bool edge = level == ColumnLevel::Changes || (previous != ColumnLevel::Changes && c > 0 && level != previous);
        marks[c] = edge ? Mark::Both : level == ColumnLevel::High ? Mark::High : Mark::Low;
        previous = level;
    }
}

// The stretches of columns that draw in the pixel rows top .. bottom - 1, one rectangle each.
template <typename Drawn>
void LayStretches(RectLayers& picture, const std::vector<Mark>& marks, int left, int top, int bottom, Drawn drawn)
{
    if (top >= bottom)
        return;
    const int columns = static_cast<int>(marks.size());
    for (int c = 0; c < columns;) {
        if (!drawn(marks[c])) {
            ++c;
            continue;
        }
        const int first = c;
        while (c < columns && drawn(marks[c]))
            ++c;
        picture.Add({left + first, top, left + c, bottom});
    }
}

}  // namespace

void LayOverviewTraces(RectLayers& picture, const CaptureSummary& summary, const ColumnMap& map,
                       const OverviewGeometry& geometry, const OverviewColors& colors, int width, int height,
                       std::vector<RangeLevels>& levels, ShadedColumns shaded)
{
    const CaptureSummary* const one[] = {&summary};
    LayOverviewTraces(picture, one, map, geometry, colors, width, height, levels, shaded);
}

void LayOverviewTraces(RectLayers& picture, std::span<const CaptureSummary* const> groups, const ColumnMap& map,
                       const OverviewGeometry& geometry, const OverviewColors& colors, int width, int height,
                       std::vector<RangeLevels>& levels, ShadedColumns shaded)
{
    const int left = std::max(geometry.traceLeft, 0);
    const int top = std::max(geometry.traceTop, 0);
    if (left >= width || top >= height)
        return;
    const int traceWidth = width - left;
    picture.Begin(colors.background);
    picture.Add({left, top, width, height});
    shaded.first = std::clamp(shaded.first, 0, traceWidth);
    shaded.end = std::clamp(shaded.end, shaded.first, traceWidth);
    picture.Begin(colors.shadedBackground);
    picture.Add({left + shaded.first, top, left + shaded.end, height});

    std::vector<Mark> marks(static_cast<std::size_t>(std::clamp(map.columns, 0, traceWidth)));
    std::vector<int> rules;
    // The levels of one group of eight channels at a time, the channels' group in turn.
    std::size_t levelsOf = groups.size();
    for (int channel = 0; channel < geometry.channelCount; ++channel) {
        const auto group = static_cast<std::size_t>(channel / CHANNEL_COUNT);
        if (geometry.RowOf(channel) < 0 || group >= groups.size())
            continue;
        const int rowTop = geometry.RowTop(channel);
        if (rowTop >= height)
            break;
        if (group != levelsOf) {
            ColumnLevels(*groups[group], map, levels);
            levelsOf = group;
        }
        MarkColumns(levels, channel % CHANNEL_COUNT, marks);
        // A row cut off by the picture's bottom keeps its rule in its last pixel row there.
        const int rowEnd = std::min(rowTop + geometry.rowHeight, height);
        const int highY = geometry.HighY(channel);
        const int lowY = geometry.LowY(channel);
        picture.Begin(colors.trace[static_cast<std::size_t>(channel % CHANNEL_COUNT)]);
        LayStretches(picture, marks, left, highY, std::min(highY + 1, rowEnd), [](Mark m) { return m != Mark::Low; });
        LayStretches(picture, marks, left, highY + 1, std::min(lowY, rowEnd), [](Mark m) { return m == Mark::Both; });
        // Where a row is too low for two lines, the high one is drawn.
        if (lowY > highY)
            LayStretches(picture, marks, left, lowY, std::min(lowY + 1, rowEnd), [](Mark m) { return m != Mark::High; });
        if (rowEnd - 1 > lowY)
            rules.push_back(rowEnd - 1);
    }
    picture.Begin(colors.rowRule);
    for (const int y : rules)
        picture.Add({left, y, width, y + 1});
}

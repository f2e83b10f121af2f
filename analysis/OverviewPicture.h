#pragma once
// The traces of the overview, drawn straight into 32-bit pixels: one pixel column at a time
// from the capture summary, a channel that changes within a column filled from its low to
// its high level, so that no pulse is lost however many samples a column holds.
#include <cstdint>

#include "CaptureSummary.h"

// 0xAARRGGBB pixels, `stride` pixels per row.
struct PixelImage {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

struct OverviewGeometry {
    int traceLeft = 0;   // first pixel column of the traces
    int traceTop = 0;    // top of the row of D1
    int rowHeight = 0;   // rows of D1 .. D8 follow each other
    int Columns(int imageWidth) const { return imageWidth - traceLeft; }
    int HighY(int channel) const { return traceTop + channel * rowHeight + rowHeight / 4; }
    int LowY(int channel) const { return traceTop + channel * rowHeight + rowHeight * 3 / 4; }
};

struct OverviewColors {
    std::uint32_t background = 0xFFFFFFFF;
    std::uint32_t trace = 0xFF0000C0;
    std::uint32_t rowRule = 0xFFE8E8E8;
    std::uint32_t shadedBackground = 0xFFFFF3D2;  // behind the traces in the shaded columns
};

// Columns from `first` up to `end` of the traces, drawn on the shaded background.
struct ShadedColumns {
    int first = 0;
    int end = 0;
};

// Draws the samples of `map` (map.columns should be the geometry's column count) over the
// whole picture right of traceLeft and below traceTop; `levels` is working space.
void DrawOverviewTraces(const PixelImage& image, const CaptureSummary& summary, const ColumnMap& map,
                        const OverviewGeometry& geometry, const OverviewColors& colors,
                        std::vector<RangeLevels>& levels, ShadedColumns shaded = {});

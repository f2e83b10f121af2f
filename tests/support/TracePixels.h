#pragma once
// The overview's traces as the screen shows them: laid as layers, then filled into the pixels.
#include <vector>

#include "OverviewTraces.h"

inline void DrawTracePixels(const PixelRows& image, const CaptureSummary& summary, const ColumnMap& map,
                            const OverviewGeometry& geometry, const OverviewColors& colors,
                            std::vector<RangeLevels>& levels, ShadedColumns shaded = {})
{
    RectLayers layers;
    LayOverviewTraces(layers, summary, map, geometry, colors, image.width, image.height, levels, shaded);
    FillLayers(image, layers.Layers());
}

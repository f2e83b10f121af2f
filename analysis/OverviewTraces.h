#pragma once
// The overview's traces as layers of filled rectangles, one pixel column per column of the map:
// a channel that changes within a column fills it from its high line to its low line, so that
// no pulse is lost however many samples a column holds. The screen fills the layers into its
// pixels and a vector file paints the same layers, so both show the same traces.
#include <span>
#include <vector>

#include "CaptureSummary.h"
#include "OverviewGeometry.h"
#include "RectLayers.h"

// Lays, in a picture of width x height, right of traceLeft and from traceTop down: the background,
// shaded in the `shaded` columns; a layer per shown channel in its colour with the samples of `map`
// (map.columns should be the geometry's column count); and the rules under the channels' rows.
// groups[g] holds channels 8g+1 .. 8g+8; without any, the background alone. `levels` is working
// space, holding the column levels of the last group laid.
void LayOverviewTraces(RectLayers& picture, std::span<const CaptureSummary* const> groups, const ColumnMap& map,
                       const OverviewGeometry& geometry, const OverviewColors& colors, int width, int height,
                       std::vector<RangeLevels>& levels, ShadedColumns shaded = {});
// The same for eight channels.
void LayOverviewTraces(RectLayers& picture, const CaptureSummary& summary, const ColumnMap& map,
                       const OverviewGeometry& geometry, const OverviewColors& colors, int width, int height,
                       std::vector<RangeLevels>& levels, ShadedColumns shaded = {});

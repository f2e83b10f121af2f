#pragma once
// Where the overview's parts lie, top to bottom: a strip with the main view's band, the time
// ruler, a row per shown channel, the decoded rows; the names' column left of them all. A frame
// is one drawing's worth of it, which every painter of the overview reads.
#include "CaptureSummary.h"
#include "OverviewGeometry.h"

namespace OverviewLayout {
inline constexpr int NAME_WIDTH = 96;
inline constexpr int STRIP_HEIGHT = 18;
inline constexpr int RULER_HEIGHT = 54;
inline constexpr int TRACE_TOP = STRIP_HEIGHT + RULER_HEIGHT;
inline constexpr int MIN_ROW_HEIGHT = 22;
inline constexpr int DECODED_ROW_HEIGHT = 20;
// Within the ruler: labels on top, then the ticks down to its base line, then the cursors' flags
// and under them a row for a flag stacked when two would overlap: never over the labels.
inline constexpr int LABEL_TOP = 2;
inline constexpr int MAJOR_TICK_TOP = 16;
inline constexpr int MINOR_TICK_TOP = 20;
inline constexpr int RULER_BASE = 24;
inline constexpr int FLAG_TOP = 26;
inline constexpr int FLAG_HEIGHT = 13;
inline constexpr int STACKED_FLAG_TOP = FLAG_TOP + FLAG_HEIGHT + 1;
}  // namespace OverviewLayout

struct OverviewFrame {
    int width = 0;  // of the picture drawn
    int height = 0;
    // No capture: only the parts' backgrounds are drawn.
    bool empty = true;
    ColumnMap map;  // the overview's range over the traces' columns
    OverviewGeometry geometry;
    int decodedRows = 0;

    // The x of a sample's column, outside the traces when it is not in the range.
    int XOfSample(int sample) const { return OverviewLayout::NAME_WIDTH + map.ColumnOf(sample); }
    int TraceBottom() const { return geometry.TraceBottom(); }
    int DecodedRowsBottom() const { return TraceBottom() + decodedRows * OverviewLayout::DECODED_ROW_HEIGHT; }
};

#include "MainViewStripPainter.h"

#include <QPainter>
#include <algorithm>

using namespace OverviewLayout;

namespace {
const QColor STRIP_COLOR(236, 236, 236);
const QColor BAND_COLOR(255, 190, 0);
const QColor MARKER_LINE(0, 128, 0);  // the main view's marker colour
}  // namespace

ShadedColumns MainViewStripPainter::Band(const ColumnMap& map, const MainViewMarks& view)
{
    // At least MIN_BAND_COLUMNS wide, however many samples a column holds: on a long recording the
    // main view's marker line would hide a band of one column.
    constexpr int MIN_BAND_COLUMNS = 4;
    ShadedColumns band;
    if (view.count > 0) {
        band.first = map.ColumnOf(view.first);
        band.end = std::max(map.ColumnOf(view.first + view.count), band.first + MIN_BAND_COLUMNS);
        band.first = std::clamp(band.first, 0, map.columns);
        band.end = std::clamp(band.end, band.first, map.columns);
    }
    return band;
}

void MainViewStripPainter::Lay(RectLayers& picture, const OverviewFrame& frame) const
{
    picture.Begin(STRIP_COLOR.rgb());
    picture.Add({NAME_WIDTH, 0, frame.width, std::min(STRIP_HEIGHT, frame.height)});
}

void MainViewStripPainter::Paint(QPainter& painter, const OverviewFrame& frame, const MainViewMarks& view) const
{
    if (view.count <= 0)
        return;
    const ShadedColumns band = Band(frame.map, view);
    if (band.end > band.first)
        painter.fillRect(NAME_WIDTH + band.first, 2, band.end - band.first, STRIP_HEIGHT - 4, BAND_COLOR);
    const int markerX = frame.XOfSample(view.marker);
    if (markerX >= NAME_WIDTH && markerX < frame.width) {
        painter.setPen(MARKER_LINE);
        painter.drawLine(markerX, 0, markerX, frame.TraceBottom() - 1);
    }
}

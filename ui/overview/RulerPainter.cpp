/*
 * Lays down the ruler's band and paints its ticks and labels over a frame's column map, in
 * microseconds when a period is set and in samples otherwise; each Paint rebuilds the ruler and
 * records the labels and where they were drawn, and Clear empties them.
 */
#include "RulerPainter.h"

#include <QPainter>
#include <algorithm>

using namespace OverviewLayout;

void RulerPainter::Lay(RectLayers& picture, const OverviewFrame& frame) const
{
    picture.Begin(RULER_COLOR.rgb());
    // From the names' column to the frame's right edge, below the strip, down to the traces' top
    // but never past the frame's height.
    picture.Add({NAME_WIDTH, STRIP_HEIGHT, frame.width, std::min(TRACE_TOP, frame.height)});
}

void RulerPainter::Paint(QPainter& painter, const OverviewFrame& frame)
{
    labels_.clear();
    drawn_.clear();
    const int top = STRIP_HEIGHT;
    const int width = frame.width;
    const ColumnMap& map = frame.map;
    // Samples turn into microseconds here: at 0.5 µs a sample, first sample 1000 starts the ruler
    // at 500 µs.
    ruler_ = periodUs_ > 0 ? MakeTimeRuler(map.firstSample * periodUs_, map.sampleCount * periodUs_, map.columns,
                                           labelGap_, separator_)
                           : MakeSampleRuler(map.firstSample, map.sampleCount, map.columns, labelGap_);
    painter.setPen(RULER_INK);
    painter.drawLine(NAME_WIDTH, top + RULER_BASE, width - 1, top + RULER_BASE);
    painter.drawLine(NAME_WIDTH, top + RULER_HEIGHT - 1, width - 1, top + RULER_HEIGHT - 1);
    for (const RulerTick& tick : ruler_.ticks) {
        const int x = NAME_WIDTH + tick.x;
        painter.drawLine(x, top + (tick.major ? MAJOR_TICK_TOP : MINOR_TICK_TOP), x, top + RULER_BASE);
        if (!tick.major)
            continue;
        const QString label = QString::fromStdString(tick.label);
        const QStaticText& text = texts_(label);
        const double textWidth = text.size().width();
        // Centred on its tick but kept right of the names and inside the width; the max keeps
        // clamp's upper bound at or above NAME_WIDTH when a label is wider than the room.
        const double left = std::clamp(x - textWidth / 2, double{NAME_WIDTH}, std::max(width - textWidth, double{NAME_WIDTH}));
        painter.drawStaticText(QPointF(left, top + LABEL_TOP), text);
        labels_ << label;
        drawn_.push_back(DrawnAt(label, painter.font(), QPointF(left, top + LABEL_TOP)));
    }
}

void RulerPainter::Clear()
{
    labels_.clear();
    drawn_.clear();
    ruler_ = TimeRuler{};
}

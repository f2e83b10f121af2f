/*
 * Lays out the decoded rows below the traces. It finds the row and annotation under a point,
 * reserves the rows' area in the layered picture, and draws each row's label, separator and
 * annotation boxes. Both drawing and hit-testing narrow each row to the annotations near the
 * visible samples through DecodedRow::Around.
 */
#include "DecodedRowsPainter.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

using namespace OverviewLayout;

int DecodedRowsPainter::RowAtY(const OverviewFrame& frame, int rowCount, int y)
{
    const int top = frame.TraceBottom();
    // Points over the traces, above the first decoded row, hit no row; neither do points below the
    // last row.
    if (y < top)
        return -1;
    const int row = (y - top) / DECODED_ROW_HEIGHT;
    return row < rowCount ? row : -1;
}

std::optional<DecodedHit> DecodedRowsPainter::HitAt(const OverviewFrame& frame, const std::vector<DecodedRow>& rows,
                                                    QPoint at)
{
    const int row = RowAtY(frame, static_cast<int>(rows.size()), at.y());
    if (row < 0 || at.x() < NAME_WIDTH || frame.empty)
        return std::nullopt;
    const DecodedRow& r = rows[static_cast<std::size_t>(row)];
    const ColumnMap& map = frame.map;
    const int column = std::clamp(at.x() - NAME_WIDTH, 0, map.columns - 1);
    const auto first = static_cast<std::uint64_t>(map.FirstSample(column));
    const auto end = static_cast<std::uint64_t>(map.EndSample(column));
    const auto [begin, stop] = r.Around(first, end);
    // The latest one that covers the column: it is drawn over the others.
    for (std::size_t k = stop; k-- > begin;) {
        const std::uint32_t i = r.annotations[k];
        // Around stops before annotations that start at `end`, so this finds the last one that
        // either ends after the column's first sample or starts inside the column.
        if (r.store->End(i) > first || r.store->Start(i) >= first)
            return DecodedHit{row, i};
    }
    return std::nullopt;
}

void DecodedRowsPainter::Lay(RectLayers& picture, const OverviewFrame& frame) const
{
    // With no capture or no decoded rows, nothing is added to the picture.
    if (frame.empty || frame.decodedRows <= 0)
        return;
    picture.Begin(0xFFFFFFFF);
    picture.Add({NAME_WIDTH, frame.TraceBottom(), frame.width, frame.height});
}

// Boxes that would fall in columns already drawn are left out.
void DecodedRowsPainter::Paint(QPainter& painter, const OverviewFrame& frame, const std::vector<DecodedRow>& rows,
                               const QPalette& palette)
{
    // Boxes narrower than this have no outline and no text.
    constexpr int NARROWEST_OUTLINED_BOX = 8;
    texts_.clear();
    drawn_.clear();
    if (frame.empty || rows.empty())
        return;
    const int width = frame.width;
    const QFontMetrics metrics = painter.fontMetrics();
    const ColumnMap& map = frame.map;
    const int top = frame.TraceBottom();
    const auto first = static_cast<std::uint64_t>(map.firstSample);
    const auto end = static_cast<std::uint64_t>(map.firstSample + map.sampleCount);
    // The x of a sample's left edge, kept just outside the traces when it is out of the range.
    const auto xOf = [&](std::uint64_t sample) {
        // The sample is capped at end + 1 before the signed cast, so a huge sample cannot wrap.
        // E.g. with first 1000, 500 samples and 250 columns, sample 1100 lies 50 columns in.
        const std::int64_t offset = static_cast<std::int64_t>(std::min<std::uint64_t>(sample, end + 1)) - map.firstSample;
        // The clamp to -1..columns + 1 puts edges outside the range just beyond the traces, where
        // the clip hides them.
        return NAME_WIDTH + static_cast<int>(std::clamp<std::int64_t>(offset * map.columns / map.sampleCount, -1, map.columns + 1));
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const DecodedRow& row = rows[r];
        const int y = top + static_cast<int>(r) * DECODED_ROW_HEIGHT;
        painter.setPen(palette.windowText().color());
        const QString label = metrics.elidedText(row.label, Qt::ElideRight, NAME_WIDTH - 8);
        const QRect labelRoom(4, y, NAME_WIDTH - 6, DECODED_ROW_HEIGHT);
        painter.drawText(labelRoom, Qt::AlignVCenter | Qt::AlignLeft, label);
        drawn_.push_back(DrawnIn(label, painter.font(), labelRoom, Qt::AlignVCenter | Qt::AlignLeft));
        painter.fillRect(NAME_WIDTH, y + DECODED_ROW_HEIGHT - 1, width - NAME_WIDTH, 1, QColor(0xe0, 0xe0, 0xe0));

        painter.save();
        // The clip keeps boxes and their texts inside this row and to the right of the names.
        painter.setClipRect(NAME_WIDTH, y, width - NAME_WIDTH, DECODED_ROW_HEIGHT);
        const auto [begin, stop] = row.Around(first, end);
        // Starts 2 pixels left of the traces, so the first box is drawn even when it begins at
        // NAME_WIDTH - 1.
        int drawnTo = NAME_WIDTH - 2;  // the boxes so far cover the columns before this x
        // Narrow boxes of one class that touch are filled as one: zoomed out, thousands of them.
        QRect narrow;
        int narrowClass = -1;
        const auto fillNarrow = [&] {
            if (!narrow.isEmpty())
                painter.fillRect(narrow, AnnotationColor(narrowClass));
            narrow = QRect();
        };
        for (std::size_t k = begin; k < stop; ++k) {
            const std::uint32_t i = row.annotations[k];
            // An annotation with no length, or with an end before its start, is drawn one sample
            // wide.
            const std::uint64_t start = row.store->Start(i), stopSample = std::max(row.store->End(i), start + 1);
            // Around may include annotations that end before the view; they are skipped.
            if (stopSample <= first)
                continue;
            const int x0 = xOf(start);
            const int x1 = std::max(xOf(stopSample), x0 + 1);
            // A box whose right edge lies within columns already covered is skipped, so earlier
            // boxes win where boxes overlap.
            if (x1 <= drawnTo)
                continue;
            const QRect box(x0, y + 2, x1 - x0, DECODED_ROW_HEIGHT - 5);
            const int annotationClass = row.store->KindOf(i).annotationClass;
            drawnTo = x1;
            if (box.width() < NARROWEST_OUTLINED_BOX) {
                // A new class, or a gap of more than 2 pixels, closes the current run of narrow
                // boxes. E.g. a 4-wide box at x 100 (right edge 103) and one at x 105 fill as one
                // rect, while one at x 106 starts a new rect.
                if (annotationClass != narrowClass || x0 > narrow.right() + 2)
                    fillNarrow();
                narrow = narrow.isEmpty() ? box : narrow.united(box);
                narrowClass = annotationClass;
                continue;
            }
            // Pending narrow boxes are filled first, so fills keep the annotations' order.
            fillNarrow();
            painter.fillRect(box, AnnotationColor(annotationClass));
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            const QRect inside = box.intersected(QRect(NAME_WIDTH, y, width - NAME_WIDTH, DECODED_ROW_HEIGHT)).adjusted(2, 0, -2, 0);
            for (const std::string_view t : row.store->Texts(i)) {
                const QString text = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
                // The first of the annotation's texts that fits is drawn; when none fits, the box
                // stays blank.
                if (metrics.horizontalAdvance(text) <= inside.width()) {
                    painter.setPen(Qt::black);
                    painter.drawText(inside, Qt::AlignCenter, text);
                    texts_ << text;
                    drawn_.push_back(DrawnIn(text, painter.font(), inside, Qt::AlignCenter));
                    break;
                }
            }
        }
        // Fills the narrow boxes still pending at the row's end.
        fillNarrow();
        painter.restore();
    }
}

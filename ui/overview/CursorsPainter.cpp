#include "CursorsPainter.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "MeasureText.h"
#include "Units.h"
#include "RulerPainter.h"

using namespace OverviewLayout;

namespace {
const QColor CURSOR_COLORS[2] = {QColor(210, 0, 0), QColor(160, 0, 200)};
const char* const CURSOR_NAMES[2] = {"A", "B"};
}  // namespace

void CursorsPainter::Paint(QPainter& painter, const OverviewFrame& frame, std::optional<int> a, std::optional<int> b)
{
    texts_.clear();
    if (frame.empty)
        return;
    PaintFlags(painter, frame, a, b);
    const std::optional<int> cursors[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        if (!cursors[i])
            continue;
        const int x = frame.XOfSample(*cursors[i]);
        if (x < NAME_WIDTH || x >= frame.width)
            continue;
        painter.setPen(QPen(CURSOR_COLORS[i], 1, Qt::DashLine));
        painter.drawLine(x, STRIP_HEIGHT + FLAG_TOP + FLAG_HEIGHT, x, frame.DecodedRowsBottom() - 1);
    }
}

void CursorsPainter::PaintFlags(QPainter& painter, const OverviewFrame& frame, std::optional<int> a, std::optional<int> b)
{
    const int width = frame.width;
    const std::optional<int> cursors[2] = {a, b};
    const auto flagX = [&](int sample) { return std::clamp(frame.XOfSample(sample), NAME_WIDTH, width - 1); };
    const int flagY = STRIP_HEIGHT + FLAG_TOP;
    if (a && b) {
        const int xa = flagX(*a), xb = flagX(*b);
        const QString delta = QString::fromUtf8("Δ ") + SpanText(std::abs(*b - *a));
        const QStaticText& text = laidOut_(delta);
        const double textWidth = text.size().width();
        painter.setPen(RULER_INK);
        painter.drawLine(std::min(xa, xb), flagY + FLAG_HEIGHT / 2, std::max(xa, xb), flagY + FLAG_HEIGHT / 2);
        const double left =
            std::clamp((xa + xb - textWidth) / 2, double{NAME_WIDTH}, std::max(width - textWidth, double{NAME_WIDTH}));
        painter.fillRect(QRectF(left - 2, flagY, textWidth + 4, FLAG_HEIGHT), RULER_COLOR);
        painter.drawStaticText(QPointF(left, flagY + (FLAG_HEIGHT - text.size().height()) / 2), text);
        texts_ << delta;
    }
    for (int i = 0; i < 2; ++i) {
        if (!cursors[i])
            continue;
        const int x = frame.XOfSample(*cursors[i]);
        if (x < NAME_WIDTH || x >= width)
            continue;
        const QString flag = QString::fromLatin1(CURSOR_NAMES[i]) + ' ' + SpanText(*cursors[i]);
        const QStaticText& text = laidOut_(flag);
        const double boxWidth = text.size().width() + 6;
        // Right of the cursor, or left of it at the right edge.
        const double left = x + boxWidth <= width ? x : x - boxWidth + 1;
        painter.fillRect(QRectF(left, flagY, boxWidth, FLAG_HEIGHT), CURSOR_COLORS[i]);
        painter.setPen(Qt::white);
        painter.drawStaticText(QPointF(left + 3, flagY + (FLAG_HEIGHT - text.size().height()) / 2), text);
        texts_ << flag;
    }
}

QString CursorsPainter::SpanText(int samples) const
{
    // As many digits as tell the next sample apart.
    const double micros = samples * periodUs_;
    return QString::fromStdString(periodUs_ > 0 ? FormatTimeUs(micros, separator_, {DigitsToTellApart(micros, periodUs_)})
                                                : SampleCountText(samples));
}

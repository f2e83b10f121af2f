/*
 * Draws cursors A and B over the overview: their dashed lines first, then on the ruler the
 * difference bar and box, then each cursor's flag on top. Each Paint resets the texts, boxes and
 * drawn-text records, so they describe only the latest drawing, even an empty one. A cursor whose
 * x falls in the name column or past the right edge gets neither line nor flag, yet the difference
 * is still drawn whenever both cursors are set.
 */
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
    boxes_ = {};
    drawn_.clear();
    if (frame.empty)
        return;
    // The lines first: a flag stacked under the other is not crossed by that one's line.
    const std::optional<int> cursors[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        if (!cursors[i])
            continue;
        const int x = frame.XOfSample(*cursors[i]);
        // An x below NAME_WIDTH lies in the channel-name column, not over the traces.
        if (x < NAME_WIDTH || x >= frame.width)
            continue;
        painter.setPen(QPen(CURSOR_COLORS[i], 1, Qt::DashLine));
        painter.drawLine(x, STRIP_HEIGHT + FLAG_TOP + FLAG_HEIGHT, x, frame.DecodedRowsBottom() - 1);
    }
    PaintFlags(painter, frame, a, b);
}

void CursorsPainter::PaintFlags(QPainter& painter, const OverviewFrame& frame, std::optional<int> a, std::optional<int> b)
{
    const int width = frame.width;
    const std::optional<int> cursors[2] = {a, b};
    const int flagY = STRIP_HEIGHT + FLAG_TOP;
    // Each shown cursor's flag: right of its line, or left of it at the right edge.
    struct Flag {
        QString text;
        QRectF box;
    };
    std::optional<Flag> flags[2];
    for (int i = 0; i < 2; ++i) {
        if (!cursors[i])
            continue;
        const int x = frame.XOfSample(*cursors[i]);
        if (x < NAME_WIDTH || x >= width)
            continue;
        const QString text = QString::fromLatin1(CURSOR_NAMES[i]) + ' ' + SpanText(*cursors[i]);
        const double boxWidth = laidOut_(text).size().width() + 6;
        // Near the right edge the box ends one pixel past the line: with width 800, x 790 and a
        // 40-pixel box it spans 751 to 791.
        flags[i] = Flag{text, QRectF(x + boxWidth <= width ? x : x - boxWidth + 1, flagY, boxWidth, FLAG_HEIGHT)};
    }
    // Two flags that would overlap stack: B's goes down into the row under them.
    if (flags[0] && flags[1] && flags[0]->box.adjusted(-2, 0, 2, 0).intersects(flags[1]->box))
        flags[1]->box.moveTop(STRIP_HEIGHT + STACKED_FLAG_TOP);
    if (a && b) {
        // Clamped into the traces so the bar still reaches the edge when a cursor lies outside the
        // view.
        const int xa = std::clamp(frame.XOfSample(*a), NAME_WIDTH, width - 1);
        const int xb = std::clamp(frame.XOfSample(*b), NAME_WIDTH, width - 1);
        // The difference has no sign: A at 300 and B at 100 give 200 samples, as do A at 100 and B
        // at 300.
        const QString delta = QString::fromUtf8("Δ ") + SpanText(std::abs(*b - *a));
        const QStaticText& text = laidOut_(delta);
        const double textWidth = text.size().width();
        painter.setPen(RULER_INK);
        painter.drawLine(std::min(xa, xb), flagY + FLAG_HEIGHT / 2, std::max(xa, xb), flagY + FLAG_HEIGHT / 2);
        const auto within = [&](double left) {
            // Keeps the box's left edge between the name column and the last x where the text
            // still fits; the max keeps the range valid when the text is wider than the traces.
            return std::clamp(left, double{NAME_WIDTH}, std::max(width - textWidth - 2, double{NAME_WIDTH}));
        };
        // Centred between the two lines, with 2 pixels of padding on each side of the text.
        QRectF box(within((xa + xb - textWidth) / 2) - 2, flagY, textWidth + 4, FLAG_HEIGHT);
        // The difference stays in view: beside the flags on its row when it would fall under one.
        for (const std::optional<Flag>& flag : flags)
            if (flag && flag->box.intersects(box)) {
                const double right = std::max(flags[0] && flags[0]->box.top() == flagY ? flags[0]->box.right() : 0.0,
                                              flags[1] && flags[1]->box.top() == flagY ? flags[1]->box.right() : 0.0);
                // Moved 4 pixels right of the rightmost flag on the upper row when it fits there,
                // otherwise 4 pixels left of the flag it hit.
                box.moveLeft(right + 4 + box.width() <= width ? right + 4 : within(flag->box.left() - box.width() - 4));
            }
        // Drawn before the flags, so a flag that still overlaps it paints on top.
        painter.fillRect(box, RULER_COLOR);
        // Index 2 holds the difference; indices 0 and 1 hold the flags of A and B.
        boxes_[2] = box.toAlignedRect();
        const QPointF at(box.left() + 2, flagY + (FLAG_HEIGHT - text.size().height()) / 2);
        painter.drawStaticText(at, text);
        texts_ << delta;
        drawn_.push_back(DrawnAt(delta, painter.font(), at));
    }
    for (int i = 0; i < 2; ++i) {
        if (!flags[i])
            continue;
        const QStaticText& text = laidOut_(flags[i]->text);
        painter.fillRect(flags[i]->box, CURSOR_COLORS[i]);
        painter.setPen(Qt::white);
        const QPointF at(flags[i]->box.left() + 3, flags[i]->box.top() + (FLAG_HEIGHT - text.size().height()) / 2);
        painter.drawStaticText(at, text);
        texts_ << flags[i]->text;
        drawn_.push_back(DrawnAt(flags[i]->text, painter.font(), at));
        boxes_[static_cast<std::size_t>(i)] = flags[i]->box.toAlignedRect();
    }
}

QString CursorsPainter::SpanText(int samples) const
{
    // As many digits as tell the next sample apart.
    const double micros = samples * periodUs_;
    // A positive period gives a time with as many digits as DigitsToTellApart asks for, e.g. 250
    // samples at 0.5 µs make 125 µs; a period of 0 or less gives the plain sample count.
    return QString::fromStdString(periodUs_ > 0 ? FormatTimeUs(micros, separator_, {DigitsToTellApart(micros, periodUs_)})
                                                : SampleCountText(samples));
}

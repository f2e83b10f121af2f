#pragma once
// A text the overview drew, where and in which font: what a check of the picture compares against
// the pixels, and what tells two texts that overlap or a text cut by its room. Only the place is
// kept while painting; the box of the glyphs' ink is worked out when it is asked for.
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <vector>

struct DrawnText {
    QString text;
    QFont font;
    // Where drawText put it with `flags`; for flags 0, the top left drawStaticText put it at.
    QRectF room;
    int flags = 0;

    QRectF Ink() const
    {
        const QFontMetricsF metrics(font);
        const QPointF topLeft = flags == 0 ? room.topLeft() : metrics.boundingRect(room, flags, text).topLeft();
        return metrics.tightBoundingRect(text).translated(topLeft.x(), topLeft.y() + metrics.ascent());
    }
};

// A text laid out with its line's top left at `topLeft`, as drawStaticText does.
inline DrawnText DrawnAt(const QString& text, const QFont& font, QPointF topLeft) { return {text, font, QRectF(topLeft, QSizeF()), 0}; }
// A text drawn with drawText into `room` with `flags` (not 0).
inline DrawnText DrawnIn(const QString& text, const QFont& font, const QRectF& room, int flags) { return {text, font, room, flags}; }

using DrawnTexts = std::vector<DrawnText>;

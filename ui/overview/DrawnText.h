#pragma once
// A text the overview drew, with the box its glyphs' ink covers: what a check of the picture
// compares against the pixels, and what tells two texts that overlap or a text cut by its room.
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <vector>

struct DrawnText {
    QString text;
    QRectF ink;
};

// The ink of `text` laid out with its line's top left at `topLeft` (where drawStaticText puts it).
inline QRectF InkAt(const QFontMetricsF& metrics, const QString& text, QPointF topLeft)
{
    return metrics.tightBoundingRect(text).translated(topLeft.x(), topLeft.y() + metrics.ascent());
}

// The ink of `text` drawn with drawText into `room` with `flags`.
inline QRectF InkIn(const QFontMetricsF& metrics, const QString& text, const QRectF& room, int flags)
{
    return InkAt(metrics, text, metrics.boundingRect(room, flags, text).topLeft());
}

using DrawnTexts = std::vector<DrawnText>;

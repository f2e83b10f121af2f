#include "FittedLabel.h"

#include <QImage>
#include <QPainter>

namespace {
// What the labels show: ideographs, digits, descenders, the separators and brackets.
const QString INK_SAMPLE = QString::fromUtf8("国時采样gjpqy,;()（）：0");
constexpr int SMALLEST_PIXEL_SIZE = 6;

// The rows the sample's ink covers when drawn, relative to the baseline: measured on the pixels,
// since the font's own bounding boxes miss the rows that antialiasing and hinting add.
struct InkRows {
    int top = 0;     // negative: above the baseline
    int bottom = 0;  // inclusive
    int Height() const { return bottom - top + 1; }
};

InkRows MeasureInk(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int baseline = 2 * metrics.height();
    QImage image(metrics.horizontalAdvance(INK_SAMPLE) + 4, 4 * metrics.height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(2, baseline), INK_SAMPLE);
    }
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    }
    return top < 0 ? InkRows{} : InkRows{top - baseline, bottom - baseline};
}
}  // namespace

QFont FittedLabel::ShownFont() const
{
    if (fittedHeight_ == height() && fitting_.first == font())
        return fitting_.second;
    // The label's own face and size where their ink fits its height, else the next smaller size
    // that does: the same size for every text the label shows.
    QFont fitting = font();
    InkRows ink = MeasureInk(fitting);
    // A row to spare: the window's own rendering may place the ink a row off the measured one.
    while (ink.Height() + 1 > height() && fitting.pixelSize() > SMALLEST_PIXEL_SIZE) {
        fitting.setPixelSize(fitting.pixelSize() - 1);
        ink = MeasureInk(fitting);
    }
    fitting_ = {font(), fitting};
    fittedHeight_ = height();
    // Centred, the spare row above rather than below; the top kept where the ink is taller.
    baseline_ = std::max((height() - ink.Height() + 1) / 2, 0) - ink.top;
    return fitting;
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    const QFont shown = ShownFont();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(shown);
    painter.drawText(QPoint(contentsRect().left(), baseline_), text());
}

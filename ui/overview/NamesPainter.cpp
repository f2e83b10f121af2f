/*
 * Keeps every channel's full name and a one-line, elided layout of it, made again only when
 * needed. Paint walks the channels that have a row in the frame's geometry: it marks the selected
 * one, draws a colour mark spanning its trace's high-to-low span, and draws its name centred in
 * the row. It then draws the captions beside the strip and the ruler. Every text drawn is recorded
 * in drawn_, which the next Paint replaces.
 */
#include "NamesPainter.h"

#include <QPainter>
#include <QFontMetrics>
#include <QPalette>
#include <tuple>

using namespace OverviewLayout;

NamesPainter::NamesPainter() { SetNames(DefaultChannelNames()); }

void NamesPainter::SetNames(std::span<const std::string> names)
{
    // Never fewer than CHANNEL_COUNT names, so the default channels always have one; for example,
    // three names given keep five defaults after them.
    full_.resize(std::max(names.size(), std::size_t{CHANNEL_COUNT}));
    for (std::size_t c = 0; c < full_.size(); ++c)
        full_[c] = QString::fromStdString(c < names.size() ? names[c] : DefaultChannelName(static_cast<int>(c) + 1));
    // Emptying the layouts makes the next Paint lay every name out again.
    names_.clear();
}

QString NamesPainter::Name(int channel) const
{
    // Out of range, -1 included, gives an empty string.
    return channel >= 0 && channel < static_cast<int>(full_.size()) ? full_[static_cast<std::size_t>(channel)] : QString();
}

void NamesPainter::Lay(RectLayers& picture, const OverviewFrame& frame, std::uint32_t background) const
{
    picture.Begin(background);
    picture.Add({0, 0, std::min(NAME_WIDTH, frame.width), frame.height});
}

void NamesPainter::Paint(QPainter& painter, const OverviewFrame& frame, int selected, const QPalette& palette)
{
    const OverviewGeometry& geometry = frame.geometry;
    drawn_.clear();
    // The size check catches the first paint and a SetNames; the font check catches a font change.
    if (names_.size() != full_.size() || laidOutIn_ != painter.font()) {
        laidOutIn_ = painter.font();
        const QFontMetrics metrics(laidOutIn_);
        names_.assign(full_.size(), QStaticText());
        for (std::size_t c = 0; c < full_.size(); ++c) {
            names_[c].setTextFormat(Qt::PlainText);
            names_[c].setText(metrics.elidedText(full_[c], Qt::ElideRight, NAME_ROOM));
        }
    }
    // A channel without a row in this geometry, hidden or scrolled out, draws nothing.
    for (int c = 0; c < geometry.channelCount && c < static_cast<int>(names_.size()); ++c) {
        if (geometry.RowOf(c) < 0)
            continue;
        const QRect row(0, geometry.RowTop(c), NAME_WIDTH - 4, geometry.rowHeight);
        if (c == selected)
            painter.fillRect(row, palette.highlight());
        painter.fillRect(3, geometry.HighY(c), 4, geometry.LowY(c) - geometry.HighY(c) + 1,
                         QColor::fromRgb(CHANNEL_COLORS[c % CHANNEL_COUNT]));
        painter.setPen(c == selected ? palette.highlightedText().color() : palette.windowText().color());
        const QSizeF size = names_[c].size();
        // At x 11 the name clears the 4-pixel mark at x 3, and it sits centred on the row, one
        // pixel lower.
        const QPointF at(11, row.center().y() - size.height() / 2 + 1);
        painter.drawStaticText(at, names_[c]);
        drawn_.push_back(DrawnAt(names_[c].text(), painter.font(), at));
    }

    painter.setPen(palette.windowText().color());
    // Top and height of the strip's band and of the ruler's band in the names' column.
    const std::tuple<int, int, const char*> captions[] = {{0, STRIP_HEIGHT, "主视图"}, {STRIP_HEIGHT, RULER_BASE, "时间"}};
    for (const auto& [top, rowHeight, caption] : captions) {
        const QStaticText& text = captions_(QString::fromUtf8(caption));
        const QPointF at(11, top + (rowHeight - text.size().height()) / 2);
        painter.drawStaticText(at, text);
        drawn_.push_back(DrawnAt(text.text(), painter.font(), at));
    }
}

#pragma once
// The names' column of the overview: each shown channel's name by a mark of its colour, the
// picked channel set off, and what the strip and the ruler right of it are.
#include <QFont>
#include <QStaticText>
#include <span>
#include <string>
#include <vector>

#include "DrawnText.h"
#include "OverviewFrame.h"
#include "RectLayers.h"
#include "StaticTextCache.h"

class QPainter;
class QPalette;

class NamesPainter {
public:
    NamesPainter();
    // Channel 1 first; D1 .. D8 keep their default names when fewer are given.
    void SetNames(std::span<const std::string> names);

    // The column's background, down the whole picture.
    void Lay(RectLayers& picture, const OverviewFrame& frame, std::uint32_t background) const;
    void Paint(QPainter& painter, const OverviewFrame& frame, int selected, const QPalette& palette);
    // A channel's whole name, which the column may show cut with "…".
    QString Name(int channel) const;
    // Room the column gives a name.
    static constexpr int NAME_ROOM = OverviewLayout::NAME_WIDTH - 16;
    // The names and captions of the last drawing.
    const DrawnTexts& Drawn() const { return drawn_; }

private:
    std::vector<QString> full_;
    // Each name on one line, cut with "…" at its end where it does not fit: never wrapped onto
    // the next row. Laid out again when the font changes.
    std::vector<QStaticText> names_;
    QFont laidOutIn_;
    StaticTextCache captions_;
    DrawnTexts drawn_;
};

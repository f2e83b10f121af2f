#pragma once
// The names' column of the overview: each shown channel's name by a mark of its colour, the
// picked channel set off, and what the strip and the ruler right of it are.
#include <QStaticText>
#include <span>
#include <string>
#include <vector>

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

private:
    std::vector<QStaticText> names_;
    StaticTextCache captions_;
};

#include "LayerPainting.h"

#include <QPainter>
#include <QPainterPath>

void PaintLayers(QPainter& painter, std::span<const RectLayer> layers)
{
    for (const RectLayer& layer : layers) {
        if (layer.rects.empty())
            continue;
        QPainterPath path;
        // Where rectangles of a layer overlap, the layer's colour, not a hole.
        path.setFillRule(Qt::WindingFill);
        for (const PixelRect& r : layer.rects)
            path.addRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        painter.fillPath(path, QColor::fromRgba(layer.color));
    }
}

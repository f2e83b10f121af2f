#pragma once
// Layers of filled rectangles painted with a QPainter, for a picture that is not pixels (a
// vector file): each layer one filled path, so that a trace stays one shape in the file.
#include <span>

#include "RectLayers.h"

class QPainter;

void PaintLayers(QPainter& painter, std::span<const RectLayer> layers);

#pragma once
// A horizontal scroll bar whose Left and Right keys move the way its arrow buttons do.
//
// QScrollBar turns on invertedControls so that the wheel scrolls towards the end when turned
// down, and QAbstractSlider's key handling applies that same inversion to Left and Right, so a
// plain horizontal QScrollBar moves to earlier positions on Right. The keys are taken here and
// every other key, the wheel, the buttons and the change event stay QScrollBar's.
#include "ThumbScrollBar.h"

class HorizontalScrollBar final : public ThumbScrollBar {
public:
    explicit HorizontalScrollBar(QWidget* parent = nullptr) : ThumbScrollBar(Qt::Horizontal, parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/*
 * Skips the repaint for a value change whose thumb rectangle matches what paintEvent last
 * recorded, provided neither position is at an end; every other change goes through QScrollBar.
 */
#include "ThumbScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

QRect ThumbScrollBar::ThumbRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void ThumbScrollBar::sliderChange(SliderChange change)
{
    // Changes of other kinds, such as range or orientation, always repaint.
    if (change == SliderValueChange && Inside(value()) && Inside(paintedValue_) && ThumbRect() == paintedThumb_)
        return;  // the same pixels as painted
    QScrollBar::sliderChange(change);
}

void ThumbScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    paintedThumb_ = ThumbRect();
    paintedValue_ = value();
}

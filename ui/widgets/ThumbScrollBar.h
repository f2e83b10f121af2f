#pragma once
// ScrollBar1: a scroll bar that repaints on a new position only when it looks different. Over a
// capture of 32768 samples a step of one sample seldom moves the thumb by a pixel, and the
// bar's painting was a third of what a scroll step cost.
#include <QScrollBar>

class ThumbScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect ThumbRect() const;
    // Neither end: a style may draw the arrow towards an end that is reached differently.
    bool Inside(int position) const { return position > minimum() && position < maximum(); }

    QRect paintedThumb_;
    int paintedValue_ = 0;
};

#include "HorizontalScrollBar.h"

#include <QKeyEvent>

void HorizontalScrollBar::keyPressEvent(QKeyEvent* event)
{
    const bool left = event->key() == Qt::Key_Left;
    if ((left || event->key() == Qt::Key_Right) && orientation() == Qt::Horizontal) {
        // Towards the end is rightwards, or leftwards in a right-to-left layout.
        const bool towardsEnd = left == isRightToLeft();
        triggerAction(towardsEnd ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
        return;
    }
    ThumbScrollBar::keyPressEvent(event);
}

#pragma once
// Where a window opens next to another without covering it: right of it when the screen has room
// for the window's minimum width there, else below it, left of it or above it. Where the screen has
// room on no side, against the screen's edge where it covers the least of the other. Its size
// shrinks to the room it gets, never below the minimum, and it stays on the screen.
#include <QRect>

QRect PlaceBeside(const QRect& other, const QSize& wanted, const QSize& minimum, const QRect& screen);

class QWidget;
// Moves and sizes `window`, not yet shown, beside `other` within the available area of other's
// screen; its frame is taken to be other's.
void PlaceWindowBeside(QWidget& window, const QWidget& other);

// A window's frame made `extra` pixels taller, downwards, as far as the screen has room below it.
QRect GrownDownWithin(const QRect& frame, int extra, const QRect& screen);
// Makes a shown `window` taller by `extra` pixels within the available area of its screen.
void GrowDownWithinScreen(QWidget& window, int extra);

// A window's frame moved, and shrunk where it must but never below `minimum`, to lie within the screen.
QRect KeptWithin(const QRect& frame, const QSize& minimum, const QRect& screen);
// Moves and sizes a `window` that grew so that it stays within the available area of its screen.
void KeepWithinScreen(QWidget& window);

/*
 * Works out window rectangles against a screen's available area as pure QRect functions, and
 * applies them to widgets through thin wrappers. PlaceBeside tries the four sides in a fixed
 * order; failing those, it picks the screen-edge position that overlaps the other window least.
 * GrownDownWithin and KeptWithin grow a frame downwards or pull it back onto the screen. The
 * wrappers measure the frame margins with FrameOf, do the arithmetic on frame rectangles, then
 * resize by the client size and move by the frame's top-left.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <iterator>

namespace {
// Between the two windows' frames.
constexpr int GAP = 8;

// The window manager's frame around a window's own area.
QMargins FrameOf(const QWidget& window)
{
    const QRect inner = window.geometry(), outer = window.frameGeometry();
    // For example, a 4-pixel border and a 30-pixel title bar give margins of 4, 30, 4 and 4.
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

int Along(int wantedStart, int length, int screenStart, int screenLength)
{
    // Keeps the span [start, start + length) on the screen where it fits. A span longer than the
    // screen pins its start to screenStart. Example: wanted start 1800, length 300, screen 0 to
    // 1920 gives 1620.
    return std::clamp(wantedStart, screenStart, std::max(screenStart + screenLength - length, screenStart));
}
}  // namespace

QRect PlaceBeside(const QRect& other, const QSize& wanted, const QSize& minimum, const QRect& screen)
{
    // Each room counts the pixels between the gap and the screen edge, using QRect's inclusive
    // right and bottom.
    const int rightRoom = screen.right() - (other.right() + GAP);
    const int belowRoom = screen.bottom() - (other.bottom() + GAP);
    const int leftRoom = other.left() - GAP - screen.left();
    const int aboveRoom = other.top() - GAP - screen.top();
    // The size is capped at the screen but then raised to the minimum, so the minimum wins when it
    // is larger than the screen.
    const int height = std::max(std::min(wanted.height(), screen.height()), minimum.height());
    const int width = std::max(std::min(wanted.width(), screen.width()), minimum.width());
    const int alongTop = Along(other.top(), height, screen.top(), screen.height());
    const int alongLeft = Along(other.left(), width, screen.left(), screen.width());
    // Beside it where the screen has room: right, below, left, above.
    if (rightRoom >= minimum.width())
        return {other.right() + 1 + GAP, alongTop, std::min(wanted.width(), rightRoom), height};
    // Each side gives the window as much of that side's room as it wants, while the other
    // dimension keeps its screen-clamped value.
    if (belowRoom >= minimum.height())
        return {alongLeft, other.bottom() + 1 + GAP, width, std::min(wanted.height(), belowRoom)};
    if (leftRoom >= minimum.width()) {
        const int w = std::min(wanted.width(), leftRoom);
        return {other.left() - GAP - w, alongTop, w, height};
    }
    if (aboveRoom >= minimum.height()) {
        const int h = std::min(wanted.height(), aboveRoom);
        return {alongLeft, other.top() - GAP - h, width, h};
    }
    // No room beside it: against the edge of the screen where it covers the least of the other.
    const QRect edges[] = {{Along(screen.right() + 1 - width, width, screen.left(), screen.width()), alongTop, width, height},
                           {alongLeft, Along(screen.bottom() + 1 - height, height, screen.top(), screen.height()), width, height},
                           {screen.left(), alongTop, width, height},
                           {alongLeft, screen.top(), width, height}};
    // The overlap area is computed as long long so that large rectangles cannot overflow int.
    const auto covered = [&other](const QRect& r) {
        const QRect both = r.intersected(other);
        return static_cast<long long>(both.width()) * both.height();
    };
    // min_element keeps the first of equal overlaps, so ties go to right, bottom, left and top, in
    // that order.
    return *std::min_element(std::begin(edges), std::end(edges),
                             [&](const QRect& a, const QRect& b) { return covered(a) < covered(b); });
}

void PlaceWindowBeside(QWidget& window, const QWidget& other)
{
    const QRect outer = other.frameGeometry();
    // The new window's frame is taken to be the other's.
    const QMargins frame = FrameOf(other);
    const QRect place = PlaceBeside(outer, window.size().grownBy(frame), window.minimumSizeHint().grownBy(frame),
                                    other.screen()->availableGeometry());
    // resize takes the client size, so the margins are taken off; move takes the frame's top-left.
    window.resize(place.size().shrunkBy(frame));
    window.move(place.topLeft());
}

QRect GrownDownWithin(const QRect& frame, int extra, const QRect& screen)
{
    // When there is no room below, or the frame already reaches past the bottom, the growth is 0;
    // a negative extra also clamps to 0.
    const int room = std::max(screen.bottom() - frame.bottom(), 0);
    return frame.adjusted(0, 0, 0, std::clamp(extra, 0, room));
}

void GrowDownWithinScreen(QWidget& window, int extra)
{
    // A hidden, maximised or full-screen window is left untouched.
    if (!window.isVisible() || window.isMaximized() || window.isFullScreen())
        return;
    const QRect outer = window.frameGeometry();
    const QRect grown = GrownDownWithin(outer, extra, window.screen()->availableGeometry());
    // Only the height changes, and only by the clamped growth.
    window.resize(window.width(), window.height() + grown.height() - outer.height());
}

QRect KeptWithin(const QRect& frame, const QSize& minimum, const QRect& screen)
{
    // The size is bounded to the screen and then expanded to the minimum, so the minimum wins over
    // the screen size.
    const QSize size = frame.size().boundedTo(screen.size()).expandedTo(minimum);
    return {Along(frame.left(), size.width(), screen.left(), screen.width()),
            Along(frame.top(), size.height(), screen.top(), screen.height()), size.width(), size.height()};
}

void KeepWithinScreen(QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QMargins frame = FrameOf(window);
    const QRect kept = KeptWithin(outer, window.minimumSizeHint().grownBy(frame), window.screen()->availableGeometry());
    // An unchanged rectangle skips both resize and move.
    if (kept == outer)
        return;
    window.resize(kept.size().shrunkBy(frame));
    window.move(kept.topLeft());
}

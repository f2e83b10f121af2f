#include "WaveformImage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

WaveformImage::WaveformImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ImageCanvas& WaveformImage::Canvas()
{
    if (!canvas_)
        canvas_ = std::make_unique<ImageCanvas>(width(), height());
    return *canvas_;
}

// The note fields lie over the picture's first column. Repainting only the picture's uncovered
// part keeps them from being repainted at every redraw; the part under them is looked at when
// the window is about to paint (the redraw is finished by then), and only when it changed are
// the picture and the fields over it repainted whole, since the fields' corners let it show.
void WaveformImage::PictureChanged()
{
    update(Uncovered());
    redrawPending_ = true;
    if (!watchingWindow_) {
        window()->installEventFilter(this);
        watchingWindow_ = true;
    }
}

bool WaveformImage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest && watched == window() && redrawPending_) {
        redrawPending_ = false;
        if (CoveredPartChanged())
            update();
    }
    return false;
}

QRegion WaveformImage::Uncovered()
{
    if (uncoveredKnown_)
        return uncovered_;
    uncovered_ = QRegion(rect());
    if (const QWidget* parent = parentWidget()) {
        const QObjectList& siblings = parent->children();  // in stacking order, lowest first
        for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
            if (sibling != nullptr && !sibling->isHidden() && !sibling->isWindow() && sibling->geometry().intersects(geometry()))
                uncovered_ -= sibling->geometry().translated(-pos());
        }
    }
    covered_ = (QRegion(rect()) - uncovered_).boundingRect();
    uncoveredKnown_ = true;
    return uncovered_;
}

bool WaveformImage::CoveredPartChanged()
{
    Uncovered();
    if (!canvas_ || covered_.isEmpty())
        return false;
    const QImage& picture = canvas_->Picture();
    std::vector<QRgb> now;
    now.reserve(static_cast<std::size_t>(covered_.width()) * covered_.height());
    for (int y = covered_.top(); y <= covered_.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        now.insert(now.end(), line + covered_.left(), line + covered_.right() + 1);
    }
    if (now == coveredShown_)
        return false;
    coveredShown_ = std::move(now);
    return true;
}

// The picture is copied a rectangle at a time. Under a clip of several rectangles (the part the
// note fields leave free) QPainter blends the picture through its generic path and hands the
// work to its thread pool, which costs more than the copy; a clip of one rectangle is a copy.
void WaveformImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!canvas_) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    const QImage& picture = canvas_->Picture();
    for (const QRect& part : event->region()) {
        painter.setClipRect(part);
        painter.drawImage(part.topLeft(), picture, part);
    }
}

void WaveformImage::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerMoved(static_cast<int>(event->position().x()));
}

// A click is a press and a release of the left button over the image.
void WaveformImage::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    emit pointerMoved(static_cast<int>(event->position().x()));
}

void WaveformImage::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

/*
 * Paints a picture created on first use and turns pointer moves and left clicks over it into
 * signals.
 */
#include "WaveformImage.h"

#include <QMouseEvent>
#include <QPainter>

WaveformImage::WaveformImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Every paint covers the whole widget, with the picture or the window colour, so Qt need not
    // clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ImageCanvas& WaveformImage::Canvas()
{
    // The picture keeps the size the widget had at this first call.
    if (!canvas_)
        canvas_ = std::make_unique<ImageCanvas>(width(), height());
    return *canvas_;
}

void WaveformImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (canvas_)
        painter.drawImage(rect(), canvas_->Picture());
    else
        painter.fillRect(rect(), palette().window());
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
    // A left press released outside the widget is no click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

#include "ForeignCloseWatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <xcb/xproto.h>

ForeignCloseWatch::ForeignCloseWatch(QWidget& window) : window_(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ForeignCloseWatch::~ForeignCloseWatch() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool ForeignCloseWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (window_.internalWinId() == 0 || destroyed->window != window_.internalWinId())
        return false;
    // Closed from the event loop, not from inside Qt's event dispatch.
    QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
    return false;
}

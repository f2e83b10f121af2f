#include "ForeignCloseWatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <xcb/xproto.h>

#include "DecoderWindow.h"

ForeignCloseWatch::ForeignCloseWatch(std::function<QWidget*()> window, std::function<void(QWidget&)> onDestroyed)
    : window_(std::move(window)), onDestroyed_(std::move(onDestroyed))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ForeignCloseWatch::ForeignCloseWatch(QWidget& window)
    : ForeignCloseWatch([&window] { return &window; }, [](QWidget& w) { w.close(); })
{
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
    QWidget* window = window_();
    if (!window || window->internalWinId() == 0 || destroyed->window != window->internalWinId())
        return false;
    // Acted on from the event loop, not from inside Qt's event dispatch.
    QMetaObject::invokeMethod(
        window,
        [window = QPointer<QWidget>(window), act = onDestroyed_] {
            if (window)
                act(*window);
        },
        Qt::QueuedConnection);
    return false;
}

ForeignCloseWatch WatchDecoderWindow(QWidget& mainWindow)
{
    return ForeignCloseWatch(
        [&mainWindow] { return mainWindow.findChild<DecoderWindow*>("DecoderWindow", Qt::FindDirectChildrenOnly); },
        // Its X window is gone and Qt cannot show it again: the widget goes, its run with it, and
        // "协议解码…" makes a new one.
        [](QWidget& window) { window.deleteLater(); });
}

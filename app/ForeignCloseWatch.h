#pragma once
// Another X client may destroy a window of the program (xdotool windowclose, a session manager);
// Qt then keeps running as if the window were still there. This filter sees the X server's
// DestroyNotify for a watched window and acts on the widget: the main window is closed, so the
// program ends as if the operator had closed it; the decoder window is closed, which ends its
// run, and deleted, so that "协议解码…" opens a new one on a window of its own.
#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

class ForeignCloseWatch final : public QAbstractNativeEventFilter {
public:
    // The window as it is now (nullptr while there is none), and what is done when it is destroyed.
    ForeignCloseWatch(std::function<QWidget*()> window, std::function<void(QWidget&)> onDestroyed);
    // The main window: closed.
    explicit ForeignCloseWatch(QWidget& window);
    ~ForeignCloseWatch() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<QWidget*()> window_;
    std::function<void(QWidget&)> onDestroyed_;
};

// Watches the decoder window that "协议解码…" opens beside `mainWindow`.
ForeignCloseWatch WatchDecoderWindow(QWidget& mainWindow);

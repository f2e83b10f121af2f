#pragma once
// Another X client may destroy the main window (xdotool windowclose, a session manager);
// Qt then keeps running without it. This filter sees the X server's DestroyNotify for the
// window and closes the widget, so the program ends as if the operator had closed it.
#include <QAbstractNativeEventFilter>

class QWidget;

class ForeignCloseWatch final : public QAbstractNativeEventFilter {
public:
    explicit ForeignCloseWatch(QWidget& window);
    ~ForeignCloseWatch() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& window_;
};

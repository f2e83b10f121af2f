#pragma once
// What the programs that run the real main window for a measurement share: the application on
// the offscreen platform (unless another one is asked for), an analyzer on the in-process bus,
// and a counter of the paints that reach a control. No benchmark library: bench/capture_memory
// uses it too, and its peak memory must hold nothing it does not use.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "support/AnalyzerOnBus.h"

// The window paints into an offscreen backing store unless the caller chose a platform
// (QT_QPA_PLATFORM=xcb on Xvfb paints to an X server instead).
inline void UseOffscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Shows the window and lets the event loop run until it is on the screen and painted once.
inline void ShowAndSettle(QWidget& window)
{
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) {
        std::fprintf(stderr, "the window was not exposed within 5 s\n");
        std::exit(1);
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    long Count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    long count_ = 0;
};

// The least a window can do to show a picture: a plain widget holding a picture of the same size,
// cleared and uploaded whole at each update (or only its last column). What a repaint costs here
// is the toolkit's and the X server's share, which no drawing of ours can lower.
class PlainPicture final : public QWidget {
public:
    PlainPicture(QWidget* parent, QSize size) : QWidget(parent), image_(size, QImage::Format_RGB32)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        image_.fill(Qt::white);
    }
    void Clear(bool whole)
    {
        image_.fill(Qt::white);
        if (whole)
            update();
        else
            update(QRect(width() - 1, 0, 1, height()));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(rect(), image_); }

private:
    QImage image_;
};

// An emulated analyzer on the in-process bus; every transfer takes no real time, so what a
// benchmark measures is the host's own work plus the analyzer model's.
using AnalyzerRig = AnalyzerOnBus;


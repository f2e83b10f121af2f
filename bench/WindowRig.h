#pragma once
// What the programs that run the real main window for a measurement share: the application on
// the offscreen platform (unless another one is asked for), an analyzer on the in-process bus,
// and a counter of the paints that reach a control. No benchmark library: bench/capture_memory
// uses it too, and its peak memory must hold nothing it does not use.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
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

// An emulated analyzer on the in-process bus; every transfer takes no real time, so what a
// benchmark measures is the host's own work plus the analyzer model's.
using AnalyzerRig = AnalyzerOnBus;


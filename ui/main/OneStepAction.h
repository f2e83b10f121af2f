#pragma once
// "采集并显示" in the waveform picture's menu, F5 anywhere in the window, and Esc while it runs.
// A single-shot timer drives the toolkit-free OneStepCapture from step to step, so that the
// window paints and takes input while the analyzer samples and reads back.
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class OneStepCapture;
class QAction;
class QMenu;
class QShortcut;
class QWidget;

class OneStepAction final : public QObject {
    Q_OBJECT
public:
    // `commandsEnabled` turns the window's other commands off while a run goes on and on after it.
    OneStepAction(QWidget& window, QMenu& menu, OneStepCapture& steps, std::function<void(bool)> commandsEnabled);

    QAction* action;
    // Esc: as the window's own key does.
    void Stop();

private:
    void Begin();
    void Step();
    void Schedule(std::optional<int> delayMs);
    void Running(bool running);

    OneStepCapture& steps_;
    std::function<void(bool)> commandsEnabled_;
    QShortcut* stopKey_;
    QTimer stepTimer_;
};

/*
 * Connects the picture menu's capture action, F5 and Esc to a OneStepCapture. A single-shot timer
 * calls each next step after the delay the step before returned. The capture's running callback
 * disables the action and the other commands and enables Esc while a run goes on.
 */
#include "OneStepAction.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <utility>

#include "ErrorBox.h"
#include "OneStepCapture.h"
#include "WindowTexts.h"

OneStepAction::OneStepAction(QWidget& window, QMenu& menu, OneStepCapture& steps,
                             std::function<void(bool)> commandsEnabled)
    : QObject(&window), steps_(steps), commandsEnabled_(std::move(commandsEnabled))
{
    action = menu.addAction(QString::fromUtf8(ACTION_CAPTURE_AND_SHOW));
    action->setObjectName(QStringLiteral("CaptureAndShowAction"));
    action->setStatusTip(action->text());
    action->setToolTip(action->text());
    // Wherever the focus is in the window, not only while the menu is open.
    action->setShortcut(QKeySequence(Qt::Key_F5));
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    connect(action, &QAction::triggered, this, &OneStepAction::Begin);

    stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    stopKey_->setObjectName(QStringLiteral("CaptureAndShowStop"));
    stopKey_->setContext(Qt::WindowShortcut);
    stopKey_->setEnabled(false);
    connect(stopKey_, &QShortcut::activated, this, &OneStepAction::Stop);

    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &OneStepAction::Step);
    // The capture reports start and end through this callback, which keeps the action, Esc and the
    // other commands in step.
    steps_.onRunning = [this](bool running) { Running(running); };
}

void OneStepAction::Running(bool running)
{
    action->setEnabled(!running);
    stopKey_->setEnabled(running);
    commandsEnabled_(!running);
}

// An exception that escapes a step is shown in the standard error box, and the run ends there.
void OneStepAction::Begin()
{
    try {
        Schedule(steps_.Begin());
    } catch (...) {
        // Abandon runs before the modal error box opens, so the run has already ended while the
        // box is shown.
        steps_.Abandon();
        ShowErrorBox(CurrentExceptionMessage());
    }
}

void OneStepAction::Step()
{
    try {
        Schedule(steps_.Step());
    } catch (...) {
        steps_.Abandon();
        ShowErrorBox(CurrentExceptionMessage());
    }
}

void OneStepAction::Stop()
{
    steps_.Stop();
    // Stop may leave the run going. The timer then keeps stepping it to its end, and a pending
    // step is cancelled only once the run has stopped.
    if (!steps_.Running())
        stepTimer_.stop();
}

void OneStepAction::Schedule(std::optional<int> delayMs)
{
    // No delay means the run has ended, so no further step is scheduled.
    if (delayMs)
        stepTimer_.start(*delayMs);
}

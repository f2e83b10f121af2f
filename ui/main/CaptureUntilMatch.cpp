/*
 * Repeats the one-step capture until a capture contains the given sample pattern, up to MAX_TRIES
 * captures. Start stores the pattern and triggers the one-step action. AfterReadBack counts the
 * try and searches the new recording. Step receives the capture's step reports, prefixes them with
 * the try number, and once a capture has been shown it either ends on a match, ends after
 * MAX_TRIES, or triggers the next capture. End clears pattern_ and reports the closing line.
 */
#include "CaptureUntilMatch.h"

#include <QAction>
#include <QTimer>

#include "OneStepAction.h"
#include "OneStepCapture.h"
#include "ScreenModel.h"
#include "WindowTexts.h"

CaptureUntilMatch::CaptureUntilMatch(ScreenModel& model, OneStepAction& action, OneStepCapture& steps)
    : QObject(&action), model_(model), action_(action), steps_(steps)
{
}

void CaptureUntilMatch::Start(const SamplePattern& pattern)
{
    // Ignored while a search is going on or a one-step capture is already running.
    if (Active() || steps_.Running())
        return;
    // A default-built pattern is refused with a message.
    if (pattern == SamplePattern{}) {
        model_.ReportCaptureStep("采集直到匹配：请先在查找模式中设定要等的模式", false);
        return;
    }
    pattern_ = pattern;
    tries_ = 0;
    match_.reset();
    // Whether the capture started shows only afterwards, through steps_.Running().
    action_.action->trigger();
    // The analyzer could not even be asked (no analyzer, a refused setting): over at once.
    if (!steps_.Running() && Active())
        End("采集直到匹配未能开始（见主窗口）");
}

void CaptureUntilMatch::Stop()
{
    if (Active() && !steps_.Running())
        End("采集直到匹配已停止，共采集 " + std::to_string(tries_) + " 次");
}

void CaptureUntilMatch::AfterReadBack()
{
    if (!Active())
        return;
    ++tries_;
    match_ = FirstMatchIn(*model_.Recording(), *pattern_);
}

void CaptureUntilMatch::Step(const std::string& step, bool running)
{
    if (!Active()) {
        model_.ReportCaptureStep(step, running);
        return;
    }
    // While running, the try under way is shown, one above the count: with tries_ at 2 it reads "第
    // 3 次"; after the read-back tries_ already counts it.
    const std::string tryText = "采集直到匹配，第 " + std::to_string(tries_ + (running ? 1 : 0)) + " 次：";
    if (running) {
        model_.ReportCaptureStep(tryText + step, true);
        return;
    }
    // Any end other than a shown capture, whether stopped or failed, ends the search with the
    // count so far.
    if (step != STEP_SHOWN) {
        End((step == STEP_STOPPED ? "采集直到匹配已停止" : "采集直到匹配未完成（见主窗口）") + std::string("，共采集 ") +
            std::to_string(tries_) + " 次");
        return;
    }
    if (match_) {
        const int at = *match_;
        End("第 " + std::to_string(tries_) + " 次采集找到匹配：样本 " + std::to_string(at));
        // Cursor 0 goes to the first matching sample, and the main view is centred there.
        model_.PlaceCursor(0, at);
        model_.CentreMainViewOn(at);
        return;
    }
    if (tries_ >= MAX_TRIES) {
        End("采集 " + std::to_string(tries_) + " 次仍未找到匹配");
        return;
    }
    model_.ReportCaptureStep("第 " + std::to_string(tries_) + " 次采集未匹配，继续…", true);
    // The next capture once this run has unwound.
    QTimer::singleShot(0, this, [this] {
        // Checked again, since Stop or a capture started by hand may have come in before the timer
        // fired.
        if (Active() && !steps_.Running())
            action_.action->trigger();
    });
}

void CaptureUntilMatch::End(const std::string& why)
{
    pattern_.reset();
    model_.ReportCaptureStep(why, false);
}

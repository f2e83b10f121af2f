#pragma once
// "采集直到匹配", asked by another window with a pattern (the overview's pattern bar): one-step
// captures, one after another with the setting sent once, until one holds the pattern, whose first
// match cursor A then marks. Esc ends it, and so does a capture that fails, or MAX_TRIES captures.
// Every window follows it through the model's capture step: the try, and how it ended.
#include <QObject>
#include <optional>
#include <string>

#include "PatternSearch.h"

class OneStepAction;
class OneStepCapture;
class ScreenModel;

class CaptureUntilMatch final : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_TRIES = 1000;

    CaptureUntilMatch(ScreenModel& model, OneStepAction& action, OneStepCapture& steps);

    void Start(const SamplePattern& pattern);
    void Stop();
    bool Active() const { return pattern_.has_value(); }
    // After each read-back of a run: whether it holds the pattern.
    void AfterReadBack();
    // Each step of a run as the one-step capture says it; told on to the model.
    void Step(const std::string& step, bool running);

private:
    void End(const std::string& why);

    ScreenModel& model_;
    OneStepAction& action_;
    OneStepCapture& steps_;
    std::optional<SamplePattern> pattern_;
    int tries_ = 0;
    std::optional<int> match_;
};

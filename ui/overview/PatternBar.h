#pragma once
// The overview's pattern search: a condition per channel (either, 0, 1, a rising or a falling
// edge, on one channel at most), the buttons for the previous and the next match, and what the
// last search found. The channels' fields lie in a row of their own, which scrolls sideways when
// a recording has more channels than the bar has room for; eight always fit.
#include <QWidget>
#include <span>
#include <string>
#include <vector>

#include "PatternSearch.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

class PatternBar final : public QWidget {
    Q_OBJECT
public:
    explicit PatternBar(QWidget* parent = nullptr);

    SamplePattern Pattern() const { return pattern_; }
    // Conditions on channels the bar has no field for are left out.
    void SetPattern(const SamplePattern& pattern);
    // A field per name, D1 first, at least eight; the conditions of channels no longer there go.
    void SetNames(std::span<const std::string> names);
    int ChannelCount() const { return static_cast<int>(Pins.size()); }

    // One per channel, D1 first.
    std::vector<QComboBox*> Pins;
    QScrollArea* PinsArea;
    QPushButton* PreviousButton;
    QPushButton* NextButton;
    QLabel* Status;

signals:
    void findRequested(bool forward);

private:
    void SetChannelCount(int count);
    void ShowPattern();

    SamplePattern pattern_;
    std::vector<QLabel*> names_;
    QLabel* caption_ = nullptr;
    QWidget* fields_;
};

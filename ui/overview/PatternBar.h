#pragma once
// The overview's pattern search: a condition per channel (either, 0, 1, a rising or a falling
// edge, on one channel at most), the buttons for the previous and the next match, and what the
// last search found.
#include <QWidget>

#include "PatternSearch.h"

class QComboBox;
class QLabel;
class QPushButton;

class PatternBar final : public QWidget {
    Q_OBJECT
public:
    explicit PatternBar(QWidget* parent = nullptr);

    SamplePattern Pattern() const { return pattern_; }
    void SetPattern(const SamplePattern& pattern);
    void SetNames(const ChannelNames& names);

    QComboBox* Pins[CHANNEL_COUNT];
    QPushButton* PreviousButton;
    QPushButton* NextButton;
    QLabel* Status;

signals:
    void findRequested(bool forward);

private:
    void ShowPattern();

    SamplePattern pattern_;
    QLabel* names_[CHANNEL_COUNT];
};

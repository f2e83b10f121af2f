#pragma once
// The cursors A and B over everything else: their flags on the ruler with their times, their
// difference between the flags, and their lines down through the traces and the decoded rows.
#include <QRect>
#include <QStringList>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "DrawnText.h"
#include "OverviewFrame.h"
#include "StaticTextCache.h"

class QPainter;

class CursorsPainter {
public:
    // Times written with `separator` as the decimal separator.
    explicit CursorsPainter(std::string separator) : separator_(std::move(separator)) {}
    // The time between two samples; 0 for a capture without a rate, whose cursors count samples.
    void SetPeriodUs(double periodUs) { periodUs_ = periodUs; }

    void Paint(QPainter& painter, const OverviewFrame& frame, std::optional<int> a, std::optional<int> b);
    // The flags' texts of the last drawing ("A 1.000 ms", "Δ 250.0 µs").
    const QStringList& Texts() const { return texts_; }
    // Where the last drawing put the flags of A and B and their difference; empty for one not drawn.
    const std::array<QRect, 3>& Boxes() const { return boxes_; }
    const DrawnTexts& Drawn() const { return drawn_; }

private:
    void PaintFlags(QPainter& painter, const OverviewFrame& frame, std::optional<int> a, std::optional<int> b);
    // A number of samples as the ruler gives it: a time, or samples without a rate.
    QString SpanText(int samples) const;

    std::string separator_;
    double periodUs_ = 1;
    QStringList texts_;
    std::array<QRect, 3> boxes_;
    DrawnTexts drawn_;
    StaticTextCache laidOut_;
};

#pragma once
// The time ruler under the strip: ticks and their labels in the capture's time, or in samples for
// a capture without a rate.
#include <QColor>
#include <QStringList>
#include <string>
#include <utility>

#include "DrawnText.h"
#include "OverviewFrame.h"
#include "RectLayers.h"
#include "StaticTextCache.h"
#include "TimeRuler.h"

class QPainter;

inline const QColor RULER_COLOR(247, 247, 247);
inline const QColor RULER_INK(90, 90, 90);

class RulerPainter {
public:
    // Labels written with `separator` as the decimal separator, at least `labelGap` columns apart.
    RulerPainter(std::string separator, int labelGap) : separator_(std::move(separator)), labelGap_(labelGap) {}
    // The time between two samples; 0 for a ruler in samples.
    void SetPeriodUs(double periodUs) { periodUs_ = periodUs; }
    double PeriodUs() const { return periodUs_; }

    void Lay(RectLayers& picture, const OverviewFrame& frame) const;
    // The ruler of the frame's range.
    void Paint(QPainter& painter, const OverviewFrame& frame);
    // Nothing drawn: no ticks, no labels.
    void Clear();

    // The ticks and the labels of the last drawing.
    const TimeRuler& Ruler() const { return ruler_; }
    const QStringList& Labels() const { return labels_; }
    const DrawnTexts& Drawn() const { return drawn_; }

private:
    std::string separator_;
    int labelGap_;
    double periodUs_ = 1;
    TimeRuler ruler_;
    QStringList labels_;
    DrawnTexts drawn_;
    StaticTextCache texts_;
};

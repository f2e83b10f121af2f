#pragma once
// The strip over the ruler: the band of samples the main view shows, and its marker's line down
// through the ruler and the traces.
#include "OverviewFrame.h"
#include "RectLayers.h"

class QPainter;

// What the main view shows, in samples of the whole recording; count 0 before it has drawn.
struct MainViewMarks {
    int first = 0;
    int count = 0;
    int marker = 0;
};

class MainViewStripPainter {
public:
    // The columns of the main view's band; the traces are shaded there too.
    static ShadedColumns Band(const ColumnMap& map, const MainViewMarks& view);

    void Lay(RectLayers& picture, const OverviewFrame& frame) const;
    void Paint(QPainter& painter, const OverviewFrame& frame, const MainViewMarks& view) const;
};

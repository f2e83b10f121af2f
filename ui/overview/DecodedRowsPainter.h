#pragma once
// The decoded rows under the traces, on white: each row's label in the names' column, and each
// annotation in the range as a box of its class's colour over its samples, holding the longest of
// its texts that fits.
#include <QStringList>
#include <optional>
#include <vector>

#include "DecodedRows.h"
#include "DrawnText.h"
#include "OverviewFrame.h"
#include "RectLayers.h"

class QPainter;
class QPalette;
class QPoint;

// An annotation under a point: its row and its index in that row's store.
struct DecodedHit {
    int row = -1;
    std::uint32_t annotation = 0;
};

class DecodedRowsPainter {
public:
    // The decoded row at y, -1 when y is not in one of the `rowCount`.
    static int RowAtY(const OverviewFrame& frame, int rowCount, int y);
    // The annotation whose box is under the point, the latest drawn where boxes overlap.
    static std::optional<DecodedHit> HitAt(const OverviewFrame& frame, const std::vector<DecodedRow>& rows, QPoint at);

    void Lay(RectLayers& picture, const OverviewFrame& frame) const;
    void Paint(QPainter& painter, const OverviewFrame& frame, const std::vector<DecodedRow>& rows, const QPalette& palette);
    // The texts written in the boxes at the last drawing.
    const QStringList& Texts() const { return texts_; }
    // The rows' labels and the boxes' texts of the last drawing.
    const DrawnTexts& Drawn() const { return drawn_; }

private:
    QStringList texts_;
    DrawnTexts drawn_;
};

#pragma once
// The traces of the overview window: all eight channels over the whole capture or a range of
// it, a strip along the top with the band of samples the main view shows, the main view's
// marker, and the cursors A and B.
//
// Mouse: in the strip, a click or a drag asks to move the main view there; on the traces the
// left button places cursor A, the right button or Shift+left cursor B, and picks the channel
// of that row. The wheel zooms around the pointer (down to one sample per column), Shift+wheel
// pans.
#include <QImage>
#include <QStaticText>
#include <QWidget>
#include <optional>
#include <vector>

#include "CaptureSummary.h"
#include "OverviewPicture.h"

class OverviewCanvas final : public QWidget {
    Q_OBJECT
public:
    static constexpr int NAME_WIDTH = 96;
    static constexpr int STRIP_HEIGHT = 18;
    static constexpr int MIN_ROW_HEIGHT = 22;

    explicit OverviewCanvas(QWidget* parent = nullptr);

    // A new capture: the whole of it is shown.
    void SetSummary(const CaptureSummary* summary);
    void SetNames(const ChannelNames& names);
    // The samples the main view shows and its marker's sample; count 0 when it has not drawn yet.
    void SetMainView(int firstSample, int count, int markerSample);
    void SetCursors(std::optional<int> a, std::optional<int> b);
    void SetSelectedChannel(int channel);

    // The range shown, kept within the capture and to at least one sample per column.
    int RangeFirst() const { return first_; }
    int RangeCount() const { return count_; }
    void SetRange(int first, int count);
    int SampleCount() const { return summary_ ? summary_->SampleCount() : 0; }

    int Columns() const { return std::max(width() - NAME_WIDTH, 1); }
    ColumnMap Map() const { return {first_, std::max(count_, 1), Columns()}; }
    OverviewGeometry Geometry() const { return {NAME_WIDTH, STRIP_HEIGHT, RowHeight()}; }
    int RowHeight() const { return std::max((height() - STRIP_HEIGHT) / CHANNEL_COUNT, 1); }
    // The first sample of the column at x, and the x of a sample's column (outside the traces when not shown).
    int SampleAtX(int x) const;
    int XOfSample(int sample) const;

    // Draws the whole widget into `image` (its size): what a paint does.
    void Render(QImage& image);

signals:
    void navigateTo(int sample);
    void cursorPlaced(int which, int sample);  // 0: A, 1: B
    void channelPicked(int channel);
    void rangeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int MinimumCount() const { return std::min(Columns(), SampleCount()); }

    const CaptureSummary* summary_ = nullptr;
    // Laid out once, drawn at every paint.
    QStaticText names_[CHANNEL_COUNT];
    QStaticText cursorNames_[2];
    int first_ = 0;
    int count_ = 0;
    int bandFirst_ = 0;
    int bandCount_ = 0;
    int marker_ = 0;
    std::optional<int> cursorA_;
    std::optional<int> cursorB_;
    int selected_ = 0;
    bool dragging_ = false;
    int pendingDelta_ = 0;
    QImage image_;
    std::vector<RangeLevels> levels_;
};

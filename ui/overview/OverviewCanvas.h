#pragma once
// The traces of the overview window, top to bottom: a strip with the band of samples the main
// view shows, the time ruler with the cursors' times and their difference, a row for each shown
// channel (names at the left, a colour each), and the place of the decoded rows. The main view's
// marker and the cursors A and B cross the traces.
//
// The canvas holds what is shown (the range, the main view, the cursors, the channels, the decoded
// rows) and takes the input; one painter a part draws it, in OverviewFrame's layout. The flat
// areas and the traces are layers of filled rectangles, which the screen fills into its pixels and
// a vector file paints, so that both show the same.
//
// Mouse: in the strip, a click or a drag asks to move the main view there. On the traces the
// left button places cursor A and a left drag pans; the right button or Shift+left places
// cursor B; both pick the channel of that row. A drag on the ruler pans. The wheel zooms around
// the pointer (down to a sample over many columns), Shift+wheel pans; over the names it scrolls the
// rows. Keys: + / − zoom around the pointer, ← / → pan, Home / End go to the start / end,
// ↑ / ↓ and Page Up / Page Down scroll the rows.
//
// Rows are never lower than their name's text: with more channels than fit, a run of them is in
// view and the rows scroll under the strip and the ruler, which stay. A right click on the names asks for the
// channels' menu, on a decoded row's label for that row's menu. A click on an annotation puts
// the cursors A and B around it.
#include <QImage>
#include <algorithm>
#include <array>
#include <QWidget>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CaptureSummary.h"
#include "CursorsPainter.h"
#include "DecodedRows.h"
#include "DecodedRowsPainter.h"
#include "MainViewStripPainter.h"
#include "NamesPainter.h"
#include "OverviewFrame.h"
#include "OverviewGeometry.h"
#include "OverviewRange.h"
#include "RectLayers.h"
#include "RulerPainter.h"
#include "TimeRuler.h"

class QPainter;

class OverviewCanvas final : public QWidget {
    Q_OBJECT
public:
    static constexpr int NAME_WIDTH = OverviewLayout::NAME_WIDTH;
    static constexpr int STRIP_HEIGHT = OverviewLayout::STRIP_HEIGHT;
    static constexpr int RULER_HEIGHT = OverviewLayout::RULER_HEIGHT;
    static constexpr int MIN_ROW_HEIGHT = OverviewLayout::MIN_ROW_HEIGHT;
    static constexpr int DECODED_ROW_HEIGHT = OverviewLayout::DECODED_ROW_HEIGHT;
    // Every channel shown, however many the recording has.
    static constexpr std::uint64_t ALL_CHANNELS = ~std::uint64_t{0};

    explicit OverviewCanvas(QWidget* parent = nullptr);

    // A new capture: the whole of it is shown. `further` summarises channels 9 and up of a wider
    // recording, eight channels each, up to channelCount; their rows follow those of D1 .. D8.
    void SetSummary(const CaptureSummary* summary, std::vector<const CaptureSummary*> further = {},
                    int channelCount = CHANNEL_COUNT);
    // The time between two samples, for the ruler (the screen model's sample clock); 0 when there
    // is none, whose ruler and cursors then count samples.
    void SetPeriodUs(double periodUs);
    double PeriodUs() const { return ruler_.PeriodUs(); }
    // Channel 1 first; D1 .. D8 keep their default names when fewer are given.
    void SetNames(std::span<const std::string> names);
    // The samples the main view shows and its marker's sample; count 0 when it has not drawn yet.
    void SetMainView(int firstSample, int count, int markerSample);
    void SetCursors(std::optional<int> a, std::optional<int> b);
    void SetSelectedChannel(int channel);
    // Bit n set: D(n+1) has a row, if the recording has that channel.
    void SetShownChannels(std::uint64_t shown);
    std::uint64_t ShownChannels() const { return shown_; }
    int ChannelCount() const { return channelCount_; }
    // The rows of the shown channels, those in view and the first of them; the rows scroll when
    // not all fit.
    int RowCount() const;
    int RowsInView() const;
    int FirstRow() const { return std::clamp(firstRow_, 0, RowCount() - RowsInView()); }
    void SetFirstRow(int row);
    // Scrolls the rows, if needed, so that a shown channel's row is in view.
    void RevealChannel(int channel);
    // The lowest a row may be: its name's text and a little room.
    int MinRowHeight() const;
    // Rows kept free under the traces for decoded annotations.
    void SetDecodedRowCount(int rows);
    // The decoded rows to draw there, one each.
    void SetDecodedRows(std::vector<DecodedRow> rows);
    const std::vector<DecodedRow>& DecodedRows() const { return decoded_; }
    // The decoded row at y, -1 when y is not in one.
    int DecodedRowAtY(int y) const;
    // The annotation whose box is under the point: its row and index in that row's store.
    std::optional<DecodedHit> DecodedAt(QPoint at) const;
    // The texts written in the annotations' boxes at the last drawing.
    QStringList DecodedTexts() const { return decodedRows_.Texts(); }

    // The range shown, kept within the capture and to at least one sample per column.
    int RangeFirst() const { return range_.First(); }
    int RangeCount() const { return range_.Count(); }
    void SetRange(int first, int count);
    int SampleCount() const { return range_.SampleCount(); }
    void ZoomToFit() { SetRange(0, SampleCount()); }
    // From the smaller to the larger sample, with a twentieth of the span on each side.
    void ZoomToSpan(int a, int b);
    // Each step in halves the samples shown, each step out doubles them; the sample at x stays there.
    void ZoomAt(int steps, int x);
    // Moves the range by `samples`, later for positive.
    void Pan(int samples);
    // Moves the range so that `sample` is in it, in its middle when it was out of it.
    void Reveal(int sample);

    int Columns() const { return std::max(width() - NAME_WIDTH, 1); }
    ColumnMap Map() const { return range_.Map(Columns()); }
    int TraceTop() const { return OverviewLayout::TRACE_TOP; }
    // The rows in view: those of the shown channels from FirstRow on.
    OverviewGeometry Geometry() const { return {NAME_WIDTH, TraceTop(), RowHeight(), ChannelsInView(), channelCount_}; }
    int RowHeight() const;
    // Top of the decoded rows, right under the last channel's row.
    int DecodedRowsTop() const { return Geometry().TraceBottom(); }
    // The first sample of the column at x, and the x of a sample's column (outside the traces when not shown).
    int SampleAtX(int x) const;
    int XOfSample(int sample) const { return NAME_WIDTH + Map().ColumnOf(sample); }
    // The channel whose row holds y, -1 above or below the rows.
    int ChannelAtY(int y) const;

    // Draws the whole widget into `image` (its size): what a paint does.
    void Render(QImage& image);
    // The same picture with shapes and texts instead of pixels, for a vector file.
    void Paint(QPainter& painter);
    // The ruler's tick labels and the cursors' texts ("A 1.000 ms", "Δ 250.0 µs") of the last drawing.
    QStringList RulerTexts() const { return ruler_.Labels() + cursors_.Texts(); }
    // The flags of cursors A and B and of their difference as last drawn; empty for one not drawn.
    const std::array<QRect, 3>& CursorFlagBoxes() const { return cursors_.Boxes(); }
    // The ruler's ticks of the last drawing.
    const TimeRuler& Ruler() const { return ruler_.Ruler(); }
    // Every text of the last drawing, where and in which font: names, ruler, decoded rows, cursor flags.
    DrawnTexts Drawn() const;
    static constexpr int LABEL_TOP = OverviewLayout::LABEL_TOP;
    static constexpr int MAJOR_TICK_TOP = OverviewLayout::MAJOR_TICK_TOP;
    static constexpr int MINOR_TICK_TOP = OverviewLayout::MINOR_TICK_TOP;
    static constexpr int RULER_BASE = OverviewLayout::RULER_BASE;
    static constexpr int FLAG_TOP = OverviewLayout::FLAG_TOP;
    static constexpr int FLAG_HEIGHT = OverviewLayout::FLAG_HEIGHT;
    static constexpr int STACKED_FLAG_TOP = OverviewLayout::STACKED_FLAG_TOP;

signals:
    void navigateTo(int sample);
    void cursorPlaced(int which, int sample);  // 0: A, 1: B
    void channelPicked(int channel);
    void rangeChanged();
    // The rows scrolled, or how many are in view or there are changed.
    void rowsChanged();
    void channelMenuRequested(int channel, QPoint globalPosition);
    void annotationPicked(int start, int end);
    void decodedRowMenuRequested(int runId, QPoint globalPosition);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Drag { None, MainView, Pending, Pan };

    bool Empty() const { return !summary_ || range_.Empty(); }
    // The shown channels whose rows are in view.
    std::uint64_t ChannelsInView() const;
    // Height for the channels' rows.
    int RowsHeight() const;
    // Scrolls by rows, later for positive.
    void ScrollRows(int rows) { SetFirstRow(FirstRow() + rows); }
    // Tells the rows' scroll bar when what it shows changed since it was last told.
    void TellRows();
    // A cursor's sample near an edge of the channel (under the pointer) moved onto it.
    int Snapped(int channel, int sample) const;
    // How near, in pixels, a cursor snaps to an edge.
    static constexpr int SNAP_PIXELS = 5;
    // What a drawing of width x height shows, in the layout of the widget's size.
    OverviewFrame Frame(int width, int height) const;
    // A range that moved is drawn and told.
    void RangeMoved(bool moved);
    // Something below the cursors changed: the kept picture is drawn again at the next paint.
    void Changed();
    void UpdateBase(QSize size);
    // Everything but the cursors: the flat areas and the traces as layers, then names, decoded
    // rows, the main view's band and the ruler over them.
    void DrawBelowCursors(QImage& image);
    void LayBelowCursors(const OverviewFrame& frame);
    void PaintBelowCursors(QPainter& painter, const OverviewFrame& frame);
    // The x the keys zoom around: the pointer's over the traces, the middle otherwise.
    int ZoomX() const;

    const CaptureSummary* summary_ = nullptr;
    // summary_ and the further channels' summaries, eight channels each.
    std::vector<const CaptureSummary*> groups_;
    int channelCount_ = CHANNEL_COUNT;
    OverviewRange range_;
    MainViewMarks mainView_;
    std::optional<int> cursorA_;
    std::optional<int> cursorB_;
    int selected_ = 0;
    std::uint64_t shown_ = ALL_CHANNELS;
    int decodedRowCount_ = 0;
    std::vector<DecodedRow> decoded_;

    NamesPainter names_;
    MainViewStripPainter strip_;
    RulerPainter ruler_;
    DecodedRowsPainter decodedRows_;
    CursorsPainter cursors_;
    // The layers of the last drawing and the traces' working space, kept between drawings.
    RectLayers layers_;
    std::vector<RangeLevels> levels_;

    Drag drag_ = Drag::None;
    QPoint pressAt_;
    int pressFirst_ = 0;
    int pendingDelta_ = 0;
    int firstRow_ = 0;
    // FirstRow, RowsInView and RowCount as last told.
    std::array<int, 3> toldRows_{-1, -1, -1};
    // The picture below the cursors, and whether it still shows the state.
    QImage base_;
    bool baseValid_ = false;
};

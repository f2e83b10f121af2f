#pragma once
// "全局视图": the whole capture at a glance next to the main window. It follows the screen
// model (the capture, the main view, the names, the cursors), moves the main view through it, and
// measures: cursors A and B with Δt, 1/Δt and the
// samples between them, and a table per channel over the cursors' range or the whole capture.
// Keys: N / P jump the main view to the next / previous edge of the picked channel.
#include <QWidget>
#include <optional>

#include "CaptureSummary.h"
#include "MeasureText.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QMenu;
class QTableWidget;
class OverviewCanvas;
class ScreenModel;

inline constexpr const char* OVERVIEW_CAPTION = "全局视图";

class OverviewWindow final : public QWidget {
    Q_OBJECT
public:
    // A window of its own that closes with `mainWindow`.
    OverviewWindow(ScreenModel& model, QWidget& mainWindow);

    // Opens the overview of `mainWindow`, making it the first time.
    static OverviewWindow* ShowFor(ScreenModel& model, QWidget& mainWindow);

    OverviewCanvas* Canvas;
    QScrollBar* RangeBar;
    QLabel* Readout;
    QLabel* RangeLabel;
    QTableWidget* Table;
    QPushButton* CopyButton;

    std::optional<int> CursorA() const;
    std::optional<int> CursorB() const;
    void PlaceCursor(int which, int sample);
    int SelectedChannel() const { return selected_; }
    void SelectChannel(int channel);
    // The measurement table as tab-separated text, as "复制测量表" copies it.
    QString TableText() const;
    void JumpToEdge(bool forward);

    // A new capture (or the same one filtered): summary, traces and table anew.
    void FollowCapture();
    // The main view drew: the band and the marker follow.
    void FollowMainView();

private:
    void FollowCursors();
    void MoveMainViewTo(int sample);
    void UpdateRangeBar();
    void UpdateMeasurements();
    ChannelNames Names() const;
    std::string Separator() const;

    ScreenModel& model_;
    CaptureSummary summary_;
    MeasurementTable table_;
    int selected_ = 0;
    // The edge the last N / P went to, and the main view's start it left; the next jump goes on
    // from there while the main view stays put, and from the main view's middle otherwise.
    std::optional<int> lastEdge_;
    int lastEdgeStart_ = -1;
};

// Adds the overview to the main window: the action "全局视图" in its picture's menu and the key F.
void AttachOverview(ScreenModel& model, QWidget& mainWindow, QMenu& pictureMenu);

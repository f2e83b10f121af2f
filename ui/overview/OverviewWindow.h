#pragma once
// "全局视图": the whole capture at a glance next to the main window. It follows the screen
// model (the capture, the main view, the names, the cursors), moves the main view through it, and
// measures: cursors A and B with Δt, 1/Δt and the samples between them, and a table per channel
// over the cursors' range or the whole capture.
// Reading: a time ruler, zoom to fit, to the cursors, in and out; a pattern over the channels that
// moves cursor A to its next or previous match (F3 / Shift+F3); channels hidden here alone; the
// picture copied or saved as PNG or SVG.
// Keys: N / P jump the main view to the next / previous edge of the picked channel.
// It opens beside the main window and comes back at the size and place it was left.
#include <array>
#include <QWidget>
#include <optional>

#include "CaptureSummary.h"
#include "ChannelGroups.h"
#include "MeasureText.h"

class QAction;
class QLabel;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QMenu;
class QTableWidget;
class QToolBar;
class QToolButton;
class OverviewCanvas;
class PatternBar;
class ScreenModel;

inline constexpr const char* OVERVIEW_CAPTION = "全局视图";
inline constexpr const char* NO_CAPTURE_TEXT = "尚无采集：请先回传数据或打开采集文件";
inline constexpr const char* NOT_FOUND_TEXT = "未找到";

class OverviewWindow final : public QWidget {
    Q_OBJECT
public:
    // A window of its own that closes with `mainWindow`.
    OverviewWindow(ScreenModel& model, QWidget& mainWindow);
    ~OverviewWindow() override;

    // Opens the overview of `mainWindow`, making it the first time: where it was last left, or
    // beside the main window.
    static OverviewWindow* ShowFor(ScreenModel& model, QWidget& mainWindow);

    // With no capture taken yet the pages show NoCaptureLabel instead of the traces and the table.
    QStackedWidget* Pages;
    QLabel* NoCaptureLabel;
    QToolBar* Tools;
    QAction* CaptureAction;
    QAction* CaptureUntilAction;
    QAction* OpenAction;
    // What the one-step capture does now, or how it ended.
    QLabel* CaptureStatus;
    OverviewCanvas* Canvas;
    QScrollBar* RangeBar;
    // The channels' rows, when more are shown than fit.
    QScrollBar* RowsBar;
    QLabel* Readout;
    QLabel* RangeLabel;
    QTableWidget* Table;
    QPushButton* CopyButton;
    QPushButton* FitButton;
    QPushButton* CursorsZoomButton;
    QPushButton* ZoomInButton;
    QPushButton* ZoomOutButton;
    QToolButton* ChannelsButton;
    // Opens the decoder window, whose runs add their rows under the traces here.
    QPushButton* AddDecoderButton;
    // One checkable action per channel of the recording, D1 first: shown in the overview or not;
    // then "显示全部通道".
    QMenu* ChannelsMenu;
    // A decoded row's menu: "移除此解码行" removes the run it belongs to from the model.
    QMenu* DecodedRowMenu;
    QAction* RemoveDecodedRowAction;
    QPushButton* CopyPictureButton;
    QPushButton* SavePictureButton;
    PatternBar* Pattern;
    QLabel* Hint;

    std::optional<int> CursorA() const;
    std::optional<int> CursorB() const;
    void PlaceCursor(int which, int sample);
    int SelectedChannel() const { return selected_; }
    // Any channel of the recording: its row in the table, its edges for N / P.
    void SelectChannel(int channel);
    // The channels of the recording there are rows for: eight, or as many as a wider one has.
    int ChannelCount() const { return channelCount_; }
    // The measurement table as tab-separated text, as "复制测量表" copies it.
    QString TableText() const;
    void JumpToEdge(bool forward);

    // Cursor A to the pattern's next (or previous) match after (before) it, from the capture's
    // start (end) while A is not placed. False, with "未找到" beside the pattern, when there is none.
    bool FindPattern(bool forward);
    void ZoomToCursors();
    // Any channel of the recording; the last shown channel cannot be hidden.
    void SetChannelShown(int channel, bool shown);
    bool ChannelShown(int channel) const;

    // The traces as they are drawn now.
    QImage Picture() const;
    // PNG, or SVG for a name ending in .svg; false, after an error box, when it cannot be written.
    bool SavePicture(const QString& path);

    // A new capture (or the same one filtered): summary, traces and table anew.
    void FollowCapture();
    // The main view drew: the band and the marker follow.
    void FollowMainView();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void FollowCursors();
    void MoveMainViewTo(int sample);
    void UpdateRangeBar();
    void UpdateRowsBar();
    void UpdateMeasurements();
    void UpdateChannelActions();
    // A channel's action for each channel of the recording.
    void MakeChannelActions();
    void ShowChannelMenu(int channel, QPoint at);
    void FollowDecoderRuns();
    void AskAndSavePicture();
    void Remember() const;
    // The time between two samples; 0 for a capture without a rate, which is counted in samples.
    double PeriodUs() const;
    // Every channel's name for the traces: D1 .. D8 as the fields name them, then the recording's.
    std::vector<std::string> AllNames() const;
    ChannelNames Names() const;
    std::string Separator() const;
    // The channels present, as bits.
    std::uint64_t PresentChannels() const;
    ChannelGroups Groups() const { return {groups_, channelCount_}; }

    ScreenModel& model_;
    CaptureSummary summary_;
    // Channels 9 and up of a wider recording, eight each.
    std::vector<CaptureSummary> furtherSummaries_;
    // summary_ and then furtherSummaries_: every channel, for the measurements and the searches.
    std::vector<const CaptureSummary*> groups_;
    int channelCount_ = CHANNEL_COUNT;
    MeasurementTable table_;
    // The channels measured over a range of a summary, kept while neither changes: the names, the
    // cursors and the capture follow each other as a file opens, and a long one takes a while.
    std::vector<ChannelMeasurement> measured_;
    std::array<std::int64_t, 3> measuredFor_{-1, -1, -1};  // summary's number, first, end
    std::int64_t summaryNumber_ = 0;
    int selected_ = 0;
    // The edge the last N / P went to, and the main view's start it left; the next jump goes on
    // from there while the main view stays put, and from the main view's middle otherwise.
    std::optional<int> lastEdge_;
    int lastEdgeStart_ = -1;
};

// Adds the overview to the main window: the action "全局视图" in its picture's menu and the key F.
void AttachOverview(ScreenModel& model, QWidget& mainWindow, QMenu& pictureMenu);

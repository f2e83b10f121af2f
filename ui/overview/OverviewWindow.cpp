/*
 * Shows a whole recording in its own window, owned by the main window, through an OverviewCanvas,
 * with a toolbar to capture and open, range and row scroll bars, a cursor readout, a measurement
 * table, a pattern search and decoded rows. The window follows the ScreenModel: each model signal
 * reaches a Follow method that pushes the new state into the canvas, the menus and the table. User
 * actions go back the other way, into model calls such as PlaceCursor, CentreMainViewOn or
 * RequestCapture. FollowCapture rebuilds summary_, furtherSummaries_ and groups_, which searches,
 * edge jumps and measurements all read. The shown channels are a 64-bit mask kept in the canvas,
 * and the hidden set is stored inverted in ProgramSettings.
 */
#include "OverviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <iterator>
#ifdef TAVREL_HAVE_SVG
#include <QSvgGenerator>
#endif

#include "ChannelMeasurements.h"
#include "ErrorBox.h"
#include "MeasureText.h"
#include "OverviewCanvas.h"
#include "PatternBar.h"
#include "PatternSearch.h"
#include "ProgramSettings.h"
#include "ScreenModel.h"
#include "ViewNavigation.h"
#include "WindowPlacement.h"
#include "NumberText.h"

namespace {
// Converts the std::string results of the measurement and readout helpers for Qt widgets.
QString Q(const std::string& s) { return QString::fromStdString(s); }
// The text of the Hint label, which sits at the window's foot beside the table's copy button and
// wraps to the window's width.
const char* const HINT = "F5：采集　Esc：停止采集　Ctrl+O：打开　左键：光标A　拖动：平移　右键或Shift+左键：光标B　顶部条带：移动主视图　滚轮或 +/−：缩放　"
                         "Shift+滚轮或 ←/→：平移　Home/End：开头/结尾　通道名上滚轮或 ↑/↓、PgUp/PgDn：上下滚动通道　N / P：所选通道的下一个 / 上一个边沿　"
                         "F3 / Shift+F3：下一个 / 上一个匹配　右键点击通道名：显示或隐藏通道";
// The size it opens at the first time, where the screen has room for it.
constexpr int FIRST_WIDTH = 1100;
constexpr int FIRST_HEIGHT = 760;

// The accessible name repeats the visible text; the tip goes only into the tooltip. The parent
// owns the button.
QPushButton* Button(const char* text, const char* tip, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setAccessibleName(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(tip));
    return button;
}
}  // namespace

// Parenting to the main window with Qt::Window gives a top-level window that the main window owns
// and deletes. ShowFor finds it again as a direct child.
OverviewWindow::OverviewWindow(ScreenModel& model, QWidget& mainWindow)
    : QWidget(&mainWindow, Qt::Window), model_(model)
{
    setObjectName("OverviewWindow");
    setWindowTitle(QString::fromUtf8(OVERVIEW_CAPTION));
    setAccessibleName(QString::fromUtf8(OVERVIEW_CAPTION));
    // This is only a starting size: in ShowFor, restoreGeometry or PlaceWindowBeside then sets the
    // real place and size.
    resize(FIRST_WIDTH, FIRST_HEIGHT);

    // Capture and open from here, in one step each; the main window does them and every window follows.
    Tools = new QToolBar(this);
    Tools->setAccessibleName(QString::fromUtf8("采集与打开"));
    CaptureAction = Tools->addAction(QString::fromUtf8("采集"));
    CaptureAction->setObjectName("OverviewCaptureAction");
    CaptureAction->setShortcut(QKeySequence(Qt::Key_F5));
    CaptureAction->setToolTip(QString::fromUtf8("采集并显示 (F5)：连接、设置、采样、回传，然后显示整个采集"));
    CaptureUntilAction = Tools->addAction(QString::fromUtf8("采集直到匹配"));
    CaptureUntilAction->setObjectName("OverviewCaptureUntilAction");
    CaptureUntilAction->setToolTip(QString::fromUtf8("一次次采集，直到有一次含查找模式：光标A标出第一个匹配；Esc 停止"));
    OpenAction = Tools->addAction(QString::fromUtf8("打开…"));
    OpenAction->setObjectName("OverviewOpenAction");
    OpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    OpenAction->setToolTip(QString::fromUtf8("打开采集文件 (Ctrl+O)"));
    // With WindowShortcut, F5 and Ctrl+O work wherever the focus is in this window. The
    // capture-until action has no key.
    for (QAction* a : {CaptureAction, OpenAction})
        a->setShortcutContext(Qt::WindowShortcut);
    CaptureStatus = new QLabel(Tools);
    CaptureStatus->setAccessibleDescription(QString::fromUtf8("采集状态"));
    Tools->addSeparator();
    Tools->addWidget(CaptureStatus);
    // Esc only asks the model to stop while a capture runs; otherwise the key does nothing.
    auto* stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey->setObjectName("OverviewCaptureStop");
    connect(CaptureAction, &QAction::triggered, &model_, &ScreenModel::RequestCapture);
    connect(OpenAction, &QAction::triggered, &model_, &ScreenModel::RequestOpenFile);
    // The pattern is read from the bar at the moment of the click, not when the action was made.
    connect(CaptureUntilAction, &QAction::triggered, this, [this] { model_.RequestCaptureUntil(Pattern->Pattern()); });
    connect(stopKey, &QShortcut::activated, this, [this] {
        if (model_.CaptureRunning())
            model_.RequestCaptureStop();
    });
    // Both capture actions stay disabled until the model reports that the capture has ended, so a
    // second capture cannot start over a running one.
    connect(&model_, &ScreenModel::captureStepChanged, this, [this] {
        CaptureStatus->setText(QString::fromStdString(model_.CaptureStep()));
        CaptureAction->setEnabled(!model_.CaptureRunning());
        CaptureUntilAction->setEnabled(!model_.CaptureRunning());
    });

    // Page 0 is the no-capture label and page 1 the viewer; FollowCapture picks between them with
    // CaptureTaken.
    Pages = new QStackedWidget(this);
    NoCaptureLabel = new QLabel(QString::fromUtf8(NO_CAPTURE_TEXT), Pages);
    NoCaptureLabel->setAccessibleName(QString::fromUtf8("尚无采集"));
    NoCaptureLabel->setAlignment(Qt::AlignCenter);
    auto* viewer = new QWidget(Pages);
    Pages->addWidget(NoCaptureLabel);
    Pages->addWidget(viewer);

    FitButton = Button("适合窗口", "显示整个采集", viewer);
    CursorsZoomButton = Button("缩放到光标", "显示光标A与B之间", viewer);
    ZoomInButton = Button("放大", "放大 (+)", viewer);
    ZoomOutButton = Button("缩小", "缩小 (−)", viewer);
    ChannelsButton = new QToolButton(viewer);
    ChannelsButton->setText(QString::fromUtf8("通道"));
    ChannelsButton->setAccessibleName(QString::fromUtf8("显示的通道"));
    ChannelsButton->setToolTip(QString::fromUtf8("全局视图中显示或隐藏通道（主窗口不受影响）"));
    ChannelsButton->setPopupMode(QToolButton::InstantPopup);
    ChannelsMenu = new QMenu(ChannelsButton);
    MakeChannelActions();
    ChannelsButton->setMenu(ChannelsMenu);
    AddDecoderButton = Button("添加解码…", "选择协议解码器：它的注释行显示在波形下方", viewer);
    CopyPictureButton = Button("复制图片", "把当前波形作为图片复制到剪贴板", viewer);
    SavePictureButton = Button("保存图片…", "把当前波形保存为 PNG 或 SVG 文件", viewer);
    Pattern = new PatternBar(viewer);

    Canvas = new OverviewCanvas(viewer);
    RangeBar = new QScrollBar(Qt::Horizontal, viewer);
    RangeBar->setAccessibleName(QString::fromUtf8("全局视图范围"));
    RowsBar = new QScrollBar(Qt::Vertical, viewer);
    RowsBar->setAccessibleName(QString::fromUtf8("通道行"));
    RowsBar->hide();
    Readout = new QLabel(viewer);
    // Labels whose text changes keep no fixed name: assistive technology reads what they say, and
    // what they are for is their description.
    Readout->setAccessibleDescription(QString::fromUtf8("光标读数"));
    Readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RangeLabel = new QLabel(viewer);
    RangeLabel->setAccessibleDescription(QString::fromUtf8("测量范围"));
    // Row r is channel r throughout: SelectChannel, the currentCellChanged handler and
    // UpdateMeasurements all rely on this. FollowCapture grows the rows to channelCount_.
    Table = new QTableWidget(CHANNEL_COUNT, 7, viewer);
    Table->setAccessibleName(QString::fromUtf8("测量表"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Eight rows in view; a wider recording's further rows scroll.
    Table->setFixedHeight(Table->horizontalHeader()->sizeHint().height() + CHANNEL_COUNT * 22 + 4);
    for (int r = 0; r < CHANNEL_COUNT; ++r)
        Table->setRowHeight(r, 22);
    CopyButton = new QPushButton(QString::fromUtf8("复制测量表"), viewer);
    CopyButton->setAccessibleName(QString::fromUtf8("复制测量表"));
    Hint = new QLabel(QString::fromUtf8(HINT), viewer);
    Hint->setAccessibleName(QString::fromUtf8("操作提示"));
    Hint->setWordWrap(true);

    auto* tools = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{FitButton, CursorsZoomButton, ZoomInButton, ZoomOutButton, ChannelsButton, AddDecoderButton})
        tools->addWidget(w);
    tools->addStretch(1);
    tools->addWidget(CopyPictureButton);
    tools->addWidget(SavePictureButton);
    auto* layout = new QVBoxLayout(viewer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(Pattern);
    auto* traces = new QHBoxLayout;
    traces->setSpacing(0);
    traces->addWidget(Canvas, 1);
    traces->addWidget(RowsBar);
    layout->addLayout(traces, 1);
    layout->addWidget(RangeBar);
    layout->addWidget(Readout);
    layout->addWidget(RangeLabel);
    layout->addWidget(Table);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Hint, 1);
    bottom->addWidget(CopyButton);
    layout->addLayout(bottom);
    auto* whole = new QVBoxLayout(this);
    whole->addWidget(Tools);
    whole->addWidget(Pages, 1);

    connect(Canvas, &OverviewCanvas::navigateTo, this, &OverviewWindow::MoveMainViewTo);
    connect(Canvas, &OverviewCanvas::cursorPlaced, this, &OverviewWindow::PlaceCursor);
    connect(Canvas, &OverviewCanvas::channelPicked, this, &OverviewWindow::SelectChannel);
    connect(Canvas, &OverviewCanvas::rangeChanged, this, &OverviewWindow::UpdateRangeBar);
    connect(Canvas, &OverviewCanvas::rowsChanged, this, &OverviewWindow::UpdateRowsBar);
    // The bar drives the canvas directly. UpdateRowsBar blocks the bar's signals when it copies
    // the canvas's state back, so the two never bounce values between each other.
    connect(RowsBar, &QScrollBar::valueChanged, Canvas, &OverviewCanvas::SetFirstRow);
    connect(Canvas, &OverviewCanvas::channelMenuRequested, this, &OverviewWindow::ShowChannelMenu);
    connect(Canvas, &OverviewCanvas::annotationPicked, &model_, &ScreenModel::PlaceCursors);
    // One menu serves every decoded row. The run id rides in the action's data, set just before
    // the menu pops up and read back when the action triggers.
    DecodedRowMenu = new QMenu(this);
    RemoveDecodedRowAction = DecodedRowMenu->addAction(QString::fromUtf8("移除此解码行"));
    connect(Canvas, &OverviewCanvas::decodedRowMenuRequested, this, [this](int runId, QPoint at) {
        RemoveDecodedRowAction->setData(runId);
        DecodedRowMenu->popup(at);
    });
    connect(RemoveDecodedRowAction, &QAction::triggered, this,
            [this] { model_.RemoveDecoderRun(RemoveDecodedRowAction->data().toInt()); });
    // Scrolling moves the range's first sample and keeps its length. UpdateRangeBar blocks these
    // signals while it syncs the bar to the canvas.
    connect(RangeBar, &QScrollBar::valueChanged, this,
            [this](int first) { Canvas->SetRange(first, Canvas->RangeCount()); });
    // The handler takes only the new current row, which is -1 when no cell is current; since row
    // equals channel, it selects that channel.
    connect(Table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            SelectChannel(row);
    });
    // The button and Ctrl+C both copy table_, the table last built by UpdateMeasurements, which is
    // exactly what the table shows.
    connect(CopyButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(TableText()); });
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(TableText()); });
    // N and P step through edges of the selected channel in the main view; see JumpToEdge.
    connect(new QShortcut(Qt::Key_N, this), &QShortcut::activated, this, [this] { JumpToEdge(true); });
    connect(new QShortcut(Qt::Key_P, this), &QShortcut::activated, this, [this] { JumpToEdge(false); });

    connect(FitButton, &QPushButton::clicked, Canvas, &OverviewCanvas::ZoomToFit);
    connect(AddDecoderButton, &QPushButton::clicked, &model_, &ScreenModel::RequestDecoderWindow);
    connect(CursorsZoomButton, &QPushButton::clicked, this, &OverviewWindow::ZoomToCursors);
    // Zooms about the middle of the trace columns: with 800 columns, x is NAME_WIDTH + 400. A step
    // of 1 zooms in and -1 zooms out.
    connect(ZoomInButton, &QPushButton::clicked, this,
            [this] { Canvas->ZoomAt(1, OverviewCanvas::NAME_WIDTH + Canvas->Columns() / 2); });
    connect(ZoomOutButton, &QPushButton::clicked, this,
            [this] { Canvas->ZoomAt(-1, OverviewCanvas::NAME_WIDTH + Canvas->Columns() / 2); });
    connect(CopyPictureButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setImage(Picture()); });
    connect(SavePictureButton, &QPushButton::clicked, this, &OverviewWindow::AskAndSavePicture);
    connect(Pattern, &PatternBar::findRequested, this, &OverviewWindow::FindPattern);
    connect(new QShortcut(Qt::Key_F3, this), &QShortcut::activated, this, [this] { FindPattern(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { FindPattern(false); });

    // The capture, the main view, the names and the cursors, each as it changes.
    connect(&model_, &ScreenModel::captureReplaced, this, &OverviewWindow::FollowCapture);
    connect(&model_, &ScreenModel::viewChanged, this, &OverviewWindow::FollowMainView);
    connect(&model_, &ScreenModel::cursorsChanged, this, &OverviewWindow::FollowCursors);
    connect(&model_, &ScreenModel::decoderRunsChanged, this, &OverviewWindow::FollowDecoderRuns);
    connect(&model_, &ScreenModel::namesChanged, this, [this] {
        Canvas->SetNames(AllNames());
        Pattern->SetNames(AllNames());
        UpdateChannelActions();
        UpdateMeasurements();
    });

    // The channels hidden here when the window was last used (FollowCapture keeps one shown).
    Canvas->SetShownChannels(~ProgramSettings().OverviewHiddenChannels());
    // FollowCapture goes first: it sets channelCount_, summary_ and groups_, which the later calls
    // and UpdateMeasurements read.
    FollowCapture();
    FollowMainView();
    FollowCursors();
    FollowDecoderRuns();
}

// A hidden window has already saved its geometry in hideEvent, so only a visible one saves it
// here.
OverviewWindow::~OverviewWindow()
{
    if (isVisible())
        Remember();
}

// Saves the geometry every time the window hides, which includes closing it, so the next ShowFor
// reopens it in the same place.
void OverviewWindow::hideEvent(QHideEvent* event)
{
    Remember();
    QWidget::hideEvent(event);
}

void OverviewWindow::Remember() const { ProgramSettings().SetOverviewGeometry(saveGeometry()); }

// Keeps one overview per main window: it reuses a direct child if there is one, or else creates
// one. A new window takes the saved geometry; if none is saved or restoring it fails, it is placed
// beside the main window. Focus goes to the canvas so the keys reach it at once.
OverviewWindow* OverviewWindow::ShowFor(ScreenModel& model, QWidget& mainWindow)
{
    auto* window = mainWindow.findChild<OverviewWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new OverviewWindow(model, mainWindow);
        const QByteArray saved = ProgramSettings().OverviewGeometry();
        if (saved.isEmpty() || !window->restoreGeometry(saved)) {
            PlaceWindowBeside(*window, mainWindow);
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->Canvas->setFocus();
    return window;
}

ChannelNames OverviewWindow::Names() const { return model_.Names(); }

double OverviewWindow::PeriodUs() const { return model_.Clock().PeriodUs(); }


// Builds one name per row. The first CHANNEL_COUNT come from the model's editable names, the rest
// from the recording's names from index CHANNEL_COUNT on, and any shortfall up to channelCount_
// gets one-based defaults. For example, with 16 rows and 12 recording names, rows 12 to 15 get
// DefaultChannelName(13) to DefaultChannelName(16).
std::vector<std::string> OverviewWindow::AllNames() const
{
    const ChannelNames eight = Names();
    std::vector<std::string> names(eight.begin(), eight.end());
    const std::vector<std::string> all = model_.RecordingNames();
    for (std::size_t n = CHANNEL_COUNT; n < all.size(); ++n)
        names.push_back(all[n]);
    // A name for every row, also while the rows have not yet followed a new recording.
    for (int n = static_cast<int>(names.size()); n < channelCount_; ++n)
        names.push_back(DefaultChannelName(n + 1));
    return names;
}

// The system locale's decimal point, passed to the readout and table formatting so numbers read as
// the user expects.
std::string OverviewWindow::Separator() const { return QLocale::system().decimalPoint().toStdString(); }

std::optional<int> OverviewWindow::CursorA() const { return model_.CursorA(); }
std::optional<int> OverviewWindow::CursorB() const { return model_.CursorB(); }

// Rebuilds everything that depends on the recording. Only a recording longer than SAMPLE_COUNT
// with one-byte units is summarised straight from its raw bytes; every other one goes through the
// LogicData path for group 0. Each further group of CHANNEL_COUNT channels gets its own summary:
// with eight channels to a group, 20 channels give groups 1 and 2, since 16 < 20 but 24 is not.
// Pointers to them are collected only after every summary is in place. Bumping summaryNumber_
// makes UpdateMeasurements' cache key stale.
void OverviewWindow::FollowCapture()
{
    // Built once per recording: a long one is laid out whole, channels 1-8 from its units' first bytes.
    // Channels 9 and up of a wider one, eight a summary, over as many samples.
    const std::shared_ptr<const LogicData> recording = model_.Recording();
    const auto length = static_cast<std::uint64_t>(model_.RecordingSamples());
    const bool whole = length > static_cast<std::uint64_t>(SAMPLE_COUNT);
    summary_ = whole && recording->unitSize == 1 ? CaptureSummary(recording->units)
                                                  : CaptureSummary(*recording, 0, length);
    furtherSummaries_.clear();
    ++summaryNumber_;
    const int channels = recording->ChannelCount();
    for (int group = 1; group * CHANNEL_COUNT < channels; ++group)
        furtherSummaries_.emplace_back(*recording, static_cast<std::size_t>(group), length);
    std::vector<const CaptureSummary*> further;
    for (const CaptureSummary& s : furtherSummaries_)
        further.push_back(&s);
    groups_ = {&summary_};
    groups_.insert(groups_.end(), further.begin(), further.end());
    const int before = channelCount_;
    // Even a narrower recording keeps CHANNEL_COUNT rows, matching the table's starting row count.
    channelCount_ = std::max(channels, CHANNEL_COUNT);
    // Cursors stay where they were: the next capture is often compared at the same places.
    Canvas->SetNames(AllNames());
    Canvas->SetPeriodUs(PeriodUs());
    Canvas->SetSummary(&summary_, std::move(further), channels);
    // Channels hidden in a wider recording may leave none of this one's.
    if ((Canvas->ShownChannels() & PresentChannels()) == 0)
        Canvas->SetShownChannels(OverviewCanvas::ALL_CHANNELS);
    Pattern->SetNames(AllNames());
    Pattern->Status->clear();
    // Loading a file with no capture taken shows the no-capture page instead of the viewer.
    Pages->setCurrentIndex(model_.CaptureTaken() ? 1 : 0);
    // A new recording drops the remembered edge, so the next N or P starts from the main view's
    // centre.
    lastEdge_.reset();
    // The menu and table rows are rebuilt only when the count changes. MakeChannelActions must run
    // before UpdateChannelActions, which indexes one action per channel.
    if (channelCount_ != before) {
        MakeChannelActions();
        Table->setRowCount(channelCount_);
        for (int r = 0; r < channelCount_; ++r)
            Table->setRowHeight(r, 22);
    }
    // The mask here is never empty, because of the fallback just above, so countr_zero yields the
    // lowest shown channel: a mask of 0b1100 selects channel 2.
    if (selected_ >= channelCount_ || !ChannelShown(selected_))
        SelectChannel(std::countr_zero(Canvas->ShownChannels() & PresentChannels()));
    UpdateChannelActions();
    UpdateMeasurements();
}

// The main view's samples count from its segment's start, so SegmentStart is added to each: a
// segment at 100000 with startSample 500 places the band at 100500. The measurements are rebuilt
// only when the period actually changes.
void OverviewWindow::FollowMainView()
{
    // The main view within the whole recording: its segment starts at SegmentStart.
    const MainViewSpan& shown = model_.MainView();
    Canvas->SetMainView(model_.SegmentStart() + shown.startSample, shown.visibleCount,
                        model_.SegmentStart() + shown.markerSample);
    // A recording without a rate is timed at the operator's period as the main window's labels
    // are, which take a new setting at their redraw.
    if (const double period = PeriodUs(); period != Canvas->PeriodUs()) {
        Canvas->SetPeriodUs(period);
        UpdateMeasurements();
    }
}

// Canvas clicks on the top strip and edge jumps both move the main view through this call.
void OverviewWindow::MoveMainViewTo(int sample)
{
    model_.CentreMainViewOn(sample);
}

// The bar's value is the range's first sample, so its maximum is the sample count minus the
// range's length. For example, 1,000,000 samples with 50,000 in range give 0 to 950,000, a page of
// 50,000 and a step of 5,000. The max() calls keep the maximum at zero and both steps at least 1
// when the range is empty or covers the whole recording.
void OverviewWindow::UpdateRangeBar()
{
    const QSignalBlocker quiet(RangeBar);
    RangeBar->setRange(0, std::max(Canvas->SampleCount() - Canvas->RangeCount(), 0));
    RangeBar->setPageStep(std::max(Canvas->RangeCount(), 1));
    RangeBar->setSingleStep(std::max(Canvas->RangeCount() / 10, 1));
    RangeBar->setValue(Canvas->RangeFirst());
}

// Works the same way in rows, and the bar hides when every row fits in view.
void OverviewWindow::UpdateRowsBar()
{
    const QSignalBlocker quiet(RowsBar);
    const int inView = Canvas->RowsInView();
    RowsBar->setRange(0, std::max(Canvas->RowCount() - inView, 0));
    RowsBar->setPageStep(std::max(inView, 1));
    RowsBar->setValue(Canvas->FirstRow());
    RowsBar->setVisible(inView < Canvas->RowCount());
}

// Index 0 is cursor A, as FindPattern uses it. The canvas learns the new place through
// FollowCursors when the model reports cursorsChanged.
void OverviewWindow::PlaceCursor(int which, int sample)
{
    model_.PlaceCursor(which, sample);
}

void OverviewWindow::FollowCursors()
{
    Canvas->SetCursors(CursorA(), CursorB());
    // Zooming to the cursors needs both of them, so the button follows their presence.
    CursorsZoomButton->setEnabled(CursorA() && CursorB());
    UpdateMeasurements();
}

void OverviewWindow::ZoomToCursors()
{
    if (CursorA() && CursorB())
        Canvas->ZoomToSpan(*CursorA(), *CursorB());
}

// The search starts from cursor A. Without A it starts one place outside the recording: at -1
// going forward, or at the sample count going back. A match becomes the new cursor A, so pressing
// F3 again continues from it. The return value tells whether a match was found.
bool OverviewWindow::FindPattern(bool forward)
{
    const SamplePattern pattern = Pattern->Pattern();
    const std::optional<int> a = CursorA();
    const int from = a ? *a : forward ? -1 : summary_.SampleCount();
    const std::optional<int> match = forward ? NextMatch(Groups(), pattern, from) : PreviousMatch(Groups(), pattern, from);
    if (!match) {
        Pattern->Status->setText(QString::fromUtf8(NOT_FOUND_TEXT));
        return false;
    }
    Pattern->Status->setText(QString::fromUtf8("光标A：样本 %1").arg(*match));
    PlaceCursor(0, *match);
    Canvas->Reveal(*match);
    return true;
}

// A mask of the channelCount_ low bits: 16 channels give 0xFFFF. At 64 or more the mask is all
// ones, because shifting a 64-bit value by 64 is undefined.
std::uint64_t OverviewWindow::PresentChannels() const
{
    return channelCount_ >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << channelCount_) - 1;
}

bool OverviewWindow::ChannelShown(int channel) const
{
    return channel >= 0 && channel < channelCount_ && ((Canvas->ShownChannels() >> channel) & 1u);
}

// Refuses to hide the last present channel and does nothing when nothing changes. It still
// refreshes the menu, so a check the user just toggled snaps back to the real state. The new mask
// is stored inverted, as the hidden set, and the selection moves to the lowest shown channel if
// its own channel is now hidden.
void OverviewWindow::SetChannelShown(int channel, bool shown)
{
    if (channel < 0 || channel >= channelCount_)
        return;
    const std::uint64_t bit = std::uint64_t{1} << channel;
    const std::uint64_t mask = shown ? Canvas->ShownChannels() | bit : Canvas->ShownChannels() & ~bit;
    if ((mask & PresentChannels()) == 0 || mask == Canvas->ShownChannels()) {
        UpdateChannelActions();
        return;
    }
    Canvas->SetShownChannels(mask);
    ProgramSettings().SetOverviewHiddenChannels(~mask);
    if (!ChannelShown(selected_))
        SelectChannel(std::countr_zero(mask & PresentChannels()));
    UpdateChannelActions();
}

// Menu actions 0 to channelCount_-1 are the channels in order, which UpdateChannelActions and
// ShowChannelMenu rely on; their texts are set in UpdateChannelActions. Show-all restores every
// channel and clears the stored hidden set.
void OverviewWindow::MakeChannelActions()
{
    ChannelsMenu->clear();
    for (int c = 0; c < channelCount_; ++c) {
        QAction* shown = ChannelsMenu->addAction(QString());
        shown->setCheckable(true);
        connect(shown, &QAction::toggled, this, [this, c](bool on) { SetChannelShown(c, on); });
    }
    ChannelsMenu->addSeparator();
    connect(ChannelsMenu->addAction(QString::fromUtf8("显示全部通道")), &QAction::triggered, this, [this] {
        Canvas->SetShownChannels(OverviewCanvas::ALL_CHANNELS);
        ProgramSettings().ForgetOverviewHiddenChannels();
        UpdateChannelActions();
    });
}

// Blocking each action's signals keeps setChecked from calling SetChannelShown again. The only
// shown channel has its action disabled, so the last one cannot be hidden from the menu.
void OverviewWindow::UpdateChannelActions()
{
    const std::vector<std::string> names = AllNames();
    const QList<QAction*> actions = ChannelsMenu->actions();
    const bool last = std::popcount(Canvas->ShownChannels() & PresentChannels()) == 1;
    for (int c = 0; c < channelCount_; ++c) {
        const QSignalBlocker quiet(actions[c]);
        actions[c]->setText(QString::fromStdString(names[c]));
        actions[c]->setChecked(ChannelShown(c));
        actions[c]->setEnabled(!(last && ChannelShown(c)));
    }
}

// A run keeps its rows only while its id and annotation store both match. A new store is laid out
// again through DecodedRowsOf, and the rows of runs the model no longer lists are dropped. `added`
// is counted before SetDecodedRows because `before` refers to the canvas's own rows, which that
// call replaces. Removing rows never shrinks the window.
void OverviewWindow::FollowDecoderRuns()
{
    // A run already laid out keeps its rows: its annotations are sorted once.
    const std::vector<DecodedRow>& before = Canvas->DecodedRows();
    std::vector<DecodedRow> rows;
    for (const DecoderRun& run : model_.DecoderRuns()) {
        const auto kept = [&](const DecodedRow& r) { return r.runId == run.id && r.store == run.annotations; };
        if (std::ranges::any_of(before, kept)) {
            std::ranges::copy_if(before, std::back_inserter(rows), kept);
            continue;
        }
        std::ranges::move(DecodedRowsOf(run), std::back_inserter(rows));
    }
    // New decoded rows make the window taller where the screen has room, not the traces lower.
    const int added = static_cast<int>(rows.size()) - static_cast<int>(before.size());
    Canvas->SetDecodedRows(std::move(rows));
    if (added > 0)
        GrowDownWithinScreen(*this, added * OverviewCanvas::DECODED_ROW_HEIGHT);
}

// Opens on a right click over a name. A valid channel gets its own hide entry, disabled when it is
// the only shown channel. The menu then shares the Channels button's actions themselves, so
// toggling them here runs SetChannelShown too. exec blocks until the menu closes, and the local
// menu and its hide entry go away afterwards.
void OverviewWindow::ShowChannelMenu(int channel, QPoint at)
{
    QMenu menu(this);
    if (channel >= 0 && channel < channelCount_) {
        QAction* hide = menu.addAction(QString::fromUtf8("隐藏 %1").arg(QString::fromStdString(AllNames()[channel])));
        hide->setEnabled(std::popcount(Canvas->ShownChannels() & PresentChannels()) > 1);
        connect(hide, &QAction::triggered, this, [this, channel] { SetChannelShown(channel, false); });
        menu.addSeparator();
    }
    menu.addActions(ChannelsMenu->actions());
    menu.exec(at);
}

// The picture has the canvas's current size and contents, as the copy button and PNG saving use
// it.
QImage OverviewWindow::Picture() const
{
    QImage image(Canvas->size(), QImage::Format_RGB32);
    Canvas->Render(image);
    return image;
}

// The format follows the path's suffix: only "svg", in any case, writes SVG, and every other
// suffix is written as PNG. An SVG counts as saved only if the painter ends cleanly and the file
// is not empty. Builds without TAVREL_HAVE_SVG reject SVG with their own message and skip the
// general failure box.
bool OverviewWindow::SavePicture(const QString& path)
{
    bool saved = false;
    if (QFileInfo(path).suffix().compare("svg", Qt::CaseInsensitive) == 0) {
#ifdef TAVREL_HAVE_SVG
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(Canvas->size());
        svg.setViewBox(QRect(QPoint(), Canvas->size()));
        svg.setTitle(QString::fromUtf8(OVERVIEW_CAPTION));
        QPainter painter;
        if (painter.begin(&svg)) {
            Canvas->Paint(painter);
            saved = painter.end() && QFileInfo(path).size() > 0;
        }
#else
        ShowErrorBox(QString::fromUtf8("此版本不能保存 SVG：%1").arg(path));
        return false;
#endif
    } else {
        saved = Picture().save(path, "PNG");
    }
    if (!saved)
        ShowErrorBox(QString::fromUtf8("无法保存图片：%1").arg(path));
    return saved;
}

// A cancelled dialog returns an empty path and saves nothing. A name typed without a suffix gets
// one from the chosen filter, so "trace" with the SVG filter becomes "trace.svg".
void OverviewWindow::AskAndSavePicture()
{
    const QString png = QString::fromUtf8("PNG 图像 (*.png)");
#ifdef TAVREL_HAVE_SVG
    const QString filters = png + ";;" + QString::fromUtf8("SVG 图像 (*.svg)");
#else
    const QString filters = png;
#endif
    QString chosen;
    QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8("保存图片"), QString(), filters, &chosen);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += chosen == png ? ".png" : ".svg";
    SavePicture(path);
}

// Out-of-range channels are ignored. Selecting a channel forgets the last edge, so N and P restart
// from the view's centre. Checking the table's current row first stops the loop that selectRow
// would start through currentCellChanged.
void OverviewWindow::SelectChannel(int channel)
{
    if (channel < 0 || channel >= channelCount_)
        return;
    selected_ = channel;
    lastEdge_.reset();
    Canvas->SetSelectedChannel(channel);
    Canvas->RevealChannel(channel);
    if (Table->currentRow() != channel)
        Table->selectRow(channel);
}

// Measures between the cursors when both are set, and over the whole capture otherwise; with A at
// 300 and B at 100, first is 100, end is 300 and the range is 200 samples. MeasureChannels reruns
// only when the recording or the range changes. A change of names or period reuses measured_ and
// only formats the table again.
void OverviewWindow::UpdateMeasurements()
{
    const double period = PeriodUs();
    const std::string separator = Separator();
    const std::optional<int> cursorA = CursorA();
    const std::optional<int> cursorB = CursorB();
    Readout->setText(Q(CursorReadout(cursorA, cursorB, period, separator)));

    int first = 0;
    int end = summary_.SampleCount();
    QString range;
    if (cursorA && cursorB) {
        first = std::min(*cursorA, *cursorB);
        end = std::max(*cursorA, *cursorB);
        range = QString::fromUtf8("测量范围：光标 A–B，%1 个样本").arg(end - first);
    } else {
        range = QString::fromUtf8("测量范围：整个采集，%1 个样本").arg(end);
    }
    // Times of a recording without a rate are the operator's period's: said beside them.
    if (const SampleClock clock = model_.Clock(); clock.rateless && clock.setting)
        range += QString::fromUtf8("　") + Q(RatelessNote(clock.PeriodUs(), separator));
    RangeLabel->setText(range);
    if (const std::array<std::int64_t, 3> key{summaryNumber_, first, end}; key != measuredFor_) {
        measured_ = MeasureChannels(Groups(), first, end);
        measuredFor_ = key;
    }
    table_ = MakeMeasurementTable(AllNames(), measured_, period, separator);
    const MeasurementTable& table = table_;
    QStringList header;
    for (const std::string& h : table.header)
        header << Q(h);
    Table->setHorizontalHeaderLabels(header);
    // Rows are limited to the table's row count. Items are made on first use, the name column
    // aligned left and the numbers right.
    for (int r = 0; r < static_cast<int>(table.rows.size()) && r < Table->rowCount(); ++r)
        for (int c = 0; c < static_cast<int>(table.rows[r].size()); ++c) {
            QTableWidgetItem* item = Table->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
                Table->setItem(r, c, item);
            }
            item->setText(Q(table.rows[r][c]));
        }
}

// The text copied by the copy button and Ctrl+C.
QString OverviewWindow::TableText() const { return Q(TableAsText(table_)); }

// Does nothing on an empty main view. It continues from the last edge only while the main view
// still starts where the last jump left it; otherwise it starts from the view's centre, e.g. start
// 1000 with 400 visible gives 1200. The start is read after MoveMainViewTo moves the view, so a
// manual pan afterwards changes it and resets the walk. With no edge left, it beeps.
void OverviewWindow::JumpToEdge(bool forward)
{
    const MainViewSpan& shown = model_.MainView();
    if (shown.visibleCount == 0)
        return;
    const int start = model_.MainViewStartInRecording();
    const int from = lastEdge_ && start == lastEdgeStart_ ? *lastEdge_ : start + shown.visibleCount / 2;
    const std::optional<int> edge = forward ? NextEdge(Groups(), selected_, from) : PreviousEdge(Groups(), selected_, from);
    if (!edge) {
        QApplication::beep();
        return;
    }
    MoveMainViewTo(*edge);
    lastEdge_ = edge;
    lastEdgeStart_ = model_.MainViewStartInRecording();
}

// The picture menu's action shows the key but, with WidgetShortcut, never fires on it. The F key
// in the main window goes to the QShortcut below alone.
void AttachOverview(ScreenModel& model, QWidget& mainWindow, QMenu& pictureMenu)
{
    QAction* open = pictureMenu.addAction(QString::fromUtf8(OVERVIEW_CAPTION));
    open->setObjectName("OverviewAction");
    // The menu says the key; the key itself works wherever the focus is in the main window.
    open->setShortcut(QKeySequence(Qt::Key_F));
    open->setShortcutContext(Qt::WidgetShortcut);
    open->setShortcutVisibleInContextMenu(true);
    const auto show = [&model, &mainWindow] { OverviewWindow::ShowFor(model, mainWindow); };
    QObject::connect(open, &QAction::triggered, &mainWindow, show);
    // A file too long or too wide for the main window is shown whole at once; a file that fits
    // updates an overview already open (it follows the model by itself).
    QObject::connect(&model, &ScreenModel::wholeRecordingWanted, &mainWindow, [&model, &mainWindow] {
        OverviewWindow::ShowFor(model, mainWindow)->Canvas->ZoomToFit();
    });
    auto* key = new QShortcut(Qt::Key_F, &mainWindow);
    key->setObjectName("OverviewKey");
    QObject::connect(key, &QShortcut::activated, &mainWindow, show);
}

#include "OverviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ChannelMeasurements.h"
#include "MeasureText.h"
#include "OverviewCanvas.h"
#include "ScreenModel.h"
#include "ViewNavigation.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
const char* const HINT = "左键：光标A　右键或Shift+左键：光标B　顶部条带：移动主视图　滚轮：缩放　Shift+滚轮：平移　"
                         "N / P：所选通道的下一个 / 上一个边沿";
}  // namespace

OverviewWindow::OverviewWindow(ScreenModel& model, QWidget& mainWindow)
    : QWidget(&mainWindow, Qt::Window), model_(model)
{
    setObjectName("OverviewWindow");
    setWindowTitle(QString::fromUtf8(OVERVIEW_CAPTION));
    setAccessibleName(QString::fromUtf8(OVERVIEW_CAPTION));
    resize(1100, 640);

    Canvas = new OverviewCanvas(this);
    RangeBar = new QScrollBar(Qt::Horizontal, this);
    RangeBar->setAccessibleName(QString::fromUtf8("全局视图范围"));
    Readout = new QLabel(this);
    Readout->setAccessibleName(QString::fromUtf8("光标读数"));
    Readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RangeLabel = new QLabel(this);
    RangeLabel->setAccessibleName(QString::fromUtf8("测量范围"));
    Table = new QTableWidget(CHANNEL_COUNT, 7, this);
    Table->setAccessibleName(QString::fromUtf8("测量表"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Table->setFixedHeight(Table->horizontalHeader()->sizeHint().height() + CHANNEL_COUNT * 22 + 4);
    for (int r = 0; r < CHANNEL_COUNT; ++r)
        Table->setRowHeight(r, 22);
    CopyButton = new QPushButton(QString::fromUtf8("复制测量表"), this);
    CopyButton->setAccessibleName(QString::fromUtf8("复制测量表"));
    auto* hint = new QLabel(QString::fromUtf8(HINT), this);
    hint->setAccessibleName(QString::fromUtf8("操作提示"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Canvas, 1);
    layout->addWidget(RangeBar);
    layout->addWidget(Readout);
    layout->addWidget(RangeLabel);
    layout->addWidget(Table);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(CopyButton);
    layout->addLayout(bottom);

    connect(Canvas, &OverviewCanvas::navigateTo, this, &OverviewWindow::MoveMainViewTo);
    connect(Canvas, &OverviewCanvas::cursorPlaced, this, &OverviewWindow::PlaceCursor);
    connect(Canvas, &OverviewCanvas::channelPicked, this, &OverviewWindow::SelectChannel);
    connect(Canvas, &OverviewCanvas::rangeChanged, this, &OverviewWindow::UpdateRangeBar);
    connect(RangeBar, &QScrollBar::valueChanged, this,
            [this](int first) { Canvas->SetRange(first, Canvas->RangeCount()); });
    connect(Table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            SelectChannel(row);
    });
    connect(CopyButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(TableText()); });
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(TableText()); });
    connect(new QShortcut(Qt::Key_N, this), &QShortcut::activated, this, [this] { JumpToEdge(true); });
    connect(new QShortcut(Qt::Key_P, this), &QShortcut::activated, this, [this] { JumpToEdge(false); });

    // The capture, the main view, the names and the cursors, each as it changes.
    connect(&model_, &ScreenModel::captureReplaced, this, &OverviewWindow::FollowCapture);
    connect(&model_, &ScreenModel::viewChanged, this, &OverviewWindow::FollowMainView);
    connect(&model_, &ScreenModel::cursorsChanged, this, &OverviewWindow::FollowCursors);
    connect(&model_, &ScreenModel::namesChanged, this, [this] {
        Canvas->SetNames(Names());
        UpdateMeasurements();
    });

    FollowCapture();
    FollowMainView();
    FollowCursors();
}

OverviewWindow* OverviewWindow::ShowFor(ScreenModel& model, QWidget& mainWindow)
{
    auto* window = mainWindow.findChild<OverviewWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new OverviewWindow(model, mainWindow);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

ChannelNames OverviewWindow::Names() const { return model_.Names(); }

std::string OverviewWindow::Separator() const { return QLocale::system().decimalPoint().toStdString(); }

std::optional<int> OverviewWindow::CursorA() const { return model_.CursorA(); }
std::optional<int> OverviewWindow::CursorB() const { return model_.CursorB(); }

void OverviewWindow::FollowCapture()
{
    summary_ = CaptureSummary(model_.CaptureOnScreen().samples);
    // Cursors stay where they were: the next capture is often compared at the same places.
    Canvas->SetNames(Names());
    Canvas->SetSummary(&summary_);
    lastEdge_.reset();
    UpdateMeasurements();
}

void OverviewWindow::FollowMainView()
{
    const MainViewSpan& shown = model_.MainView();
    Canvas->SetMainView(shown.startSample, shown.visibleCount, shown.markerSample);
}

void OverviewWindow::MoveMainViewTo(int sample)
{
    model_.CentreMainViewOn(sample);
}

void OverviewWindow::UpdateRangeBar()
{
    const QSignalBlocker quiet(RangeBar);
    RangeBar->setRange(0, std::max(Canvas->SampleCount() - Canvas->RangeCount(), 0));
    RangeBar->setPageStep(std::max(Canvas->RangeCount(), 1));
    RangeBar->setSingleStep(std::max(Canvas->RangeCount() / 10, 1));
    RangeBar->setValue(Canvas->RangeFirst());
}

void OverviewWindow::PlaceCursor(int which, int sample)
{
    model_.PlaceCursor(which, sample);
}

void OverviewWindow::FollowCursors()
{
    Canvas->SetCursors(CursorA(), CursorB());
    UpdateMeasurements();
}

void OverviewWindow::SelectChannel(int channel)
{
    selected_ = channel;
    lastEdge_.reset();
    Canvas->SetSelectedChannel(channel);
    if (Table->currentRow() != channel)
        Table->selectRow(channel);
}

void OverviewWindow::UpdateMeasurements()
{
    const double period = model_.CaptureOnScreen().RealPeriodUs();
    const std::string separator = Separator();
    const std::optional<int> cursorA = CursorA();
    const std::optional<int> cursorB = CursorB();
    Readout->setText(Q(CursorReadout(cursorA, cursorB, period, separator)));

    int first = 0;
    int end = summary_.SampleCount();
    if (cursorA && cursorB) {
        first = std::min(*cursorA, *cursorB);
        end = std::max(*cursorA, *cursorB);
        RangeLabel->setText(QString::fromUtf8("测量范围：光标 A–B，%1 个样本").arg(end - first));
    } else {
        RangeLabel->setText(QString::fromUtf8("测量范围：整个采集，%1 个样本").arg(end));
    }
    table_ = MakeMeasurementTable(Names(), MeasureChannels(summary_, first, end), period, separator);
    const MeasurementTable& table = table_;
    QStringList header;
    for (const std::string& h : table.header)
        header << Q(h);
    Table->setHorizontalHeaderLabels(header);
    for (int r = 0; r < CHANNEL_COUNT; ++r)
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

QString OverviewWindow::TableText() const { return Q(TableAsText(table_)); }

void OverviewWindow::JumpToEdge(bool forward)
{
    const MainViewSpan& shown = model_.MainView();
    if (shown.visibleCount == 0)
        return;
    const int from = lastEdge_ && shown.startSample == lastEdgeStart_ ? *lastEdge_
                                                                      : shown.startSample + shown.visibleCount / 2;
    const std::optional<int> edge = forward ? NextEdge(summary_, selected_, from) : PreviousEdge(summary_, selected_, from);
    if (!edge) {
        QApplication::beep();
        return;
    }
    MoveMainViewTo(*edge);
    lastEdge_ = edge;
    lastEdgeStart_ = model_.MainView().startSample;
}

void AttachOverview(ScreenModel& model, QWidget& mainWindow, QMenu& pictureMenu)
{
    QAction* open = pictureMenu.addAction(QString::fromUtf8(OVERVIEW_CAPTION));
    open->setObjectName("OverviewAction");
    const auto show = [&model, &mainWindow] { OverviewWindow::ShowFor(model, mainWindow); };
    QObject::connect(open, &QAction::triggered, &mainWindow, show);
    auto* key = new QShortcut(Qt::Key_F, &mainWindow);
    key->setObjectName("OverviewKey");
    QObject::connect(key, &QShortcut::activated, &mainWindow, show);
}

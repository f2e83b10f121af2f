#include "TForm1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "CaptureFilesMenu.h"
#include "ChannelNotes.h"
#include "ErrorBox.h"
#include "FittedLabel.h"
#include "HorizontalScrollBar.h"
#include "LibUsbApi.h"
#include "MainViewWheel.h"
#include "NumberText.h"
#include "OneStepAction.h"
#include "QtWindowOps.h"
#include "ScreenModel.h"
#include "WaveformImage.h"

namespace {
// Client area that holds every control; with an ordinary frame the window is about 622 x 519.
constexpr int CLIENT_WIDTH = 614;
constexpr int CLIENT_HEIGHT = 485;
constexpr int FORM_LEFT = 124;
constexpr int FORM_TOP = 68;
// How long the segment of a long recording stays before the run log names it.
constexpr int SEGMENT_SETTLE_MS = 300;

constexpr int CHANNEL_TOPS[8] = {184, 208, 240, 272, 304, 336, 368, 400};
constexpr int CHANNEL_BOX_HEIGHTS[8] = {20, 17, 17, 17, 17, 17, 17, 17};

template <typename W>
W* Place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width)
{
    return Place(new QPushButton(QString::fromUtf8(caption), parent), left, top, width, 25);
}

QLabel* MakeLabel(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    auto* label = Place(new FittedLabel(QString::fromUtf8(caption), parent), left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
}  // namespace

TForm1::TForm1(ScreenModel& model, UsbApi* usb, Clock* clock) : model_(model)
{
    if (usb == nullptr) {
        ownUsb_ = std::make_unique<LibUsbApi>();
        usb = ownUsb_.get();
    }
    if (clock == nullptr) {
        ownClock_ = std::make_unique<SteadyClock>();
        clock = ownClock_.get();
    }
    setWindowTitle(QString::fromUtf8(FORM_CAPTION));
    BuildControls();
    move(FORM_LEFT, FORM_TOP);
    resize(CLIENT_WIDTH, CLIENT_HEIGHT);
    // A capture file dropped on the window opens as "打开采集…" opens it.
    setAcceptDrops(true);

    NameControls();

    ops_ = std::make_unique<QtWindowOps>(*this, model_);
    logic_ = std::make_unique<FormLogic>(*ops_, *usb, *clock, model_.Screen());
    WireEvents();
    FollowModel();
    filesMenu_ = std::make_unique<CaptureFilesMenu>(*this, *ImageMenu, *ops_, *logic_);
    connect(filesMenu_.get(), &CaptureFilesMenu::captureOpened, this, &TForm1::ReportCaptureReplaced);
    ImageMenu->addSeparator();
    oneStep_ = new OneStepAction(*this, *ImageMenu, logic_->oneStep,
                                 [this](bool enabled) { SetCommandsEnabled(enabled); });
    // What follows every read-back of "回传数据"; the redraw of "刷新" comes after it.
    logic_->oneStep.onReadBack = [this] {
        Guarded([&] { filesMenu_->KeepReadBack(); });
        ReportCaptureReplaced();
    };
    wheel_ = new MainViewWheel(model_, *Image1);
    FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::NameControls()
{
    const std::pair<QObject*, const char*> named[] = {
        {Button1, "Button1"},   {Button2, "Button2"},   {Button3, "Button3"},           {Button4, "Button4"},
        {Button6, "Button6"},   {Button7, "Button7"},   {Button8, "Button8"},           {Button9, "Button9"},
        {Image1, "Image1"},     {ScrollBar1, "ScrollBar1"}, {Label7, "Label7"},         {TrackBar1, "TrackBar1"},
        {Label8, "Label8"},     {ProgressBar1, "ProgressBar1"}, {Memo1, "Memo1"},       {RadioGroup1, "RadioGroup1"},
        {RadioItem[0], "RadioItem1"}, {RadioItem[1], "RadioItem2"}, {Edit11, "Edit11"}, {ComboBox1, "ComboBox1"},
        {Label1, "Label1"},     {Label2, "Label2"},     {Label3, "Label3"}};
    for (const auto& [control, name] : named)
        control->setObjectName(QString::fromLatin1(name));
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        CheckBox[n]->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
        Edit[n]->setObjectName(QStringLiteral("Edit%1").arg(n + 3));
    }
}

// The model asks, the controls answer: a move goes through the scroll bar, whose change event
// redraws; every redraw reports what it shows; the note fields give the names.
void TForm1::FollowModel()
{
    logic_->view.onShown = [this](const ShownSpan& shown) { model_.ReportMainView(shown); };
    connect(&model_, &ScreenModel::mainViewMoveRequested, this, [this](int first) { ScrollBar1->setValue(first); });
    // Another segment of a long recording: drawn at once, told in the run log once it settles.
    segmentSettle_ = new QTimer(this);
    segmentSettle_->setSingleShot(true);
    segmentSettle_->setInterval(SEGMENT_SETTLE_MS);
    connect(segmentSettle_, &QTimer::timeout, this, [this] { Guarded([&] { logic_->view.LogSegmentShown(); }); });
    connect(&model_, &ScreenModel::segmentChanged, this, [this] {
        Guarded([&] { ShowData(); });
        segmentSettle_->start();
    });
    connect(&model_, &ScreenModel::captureReplaced, segmentSettle_, &QTimer::stop);
    connect(&model_, &ScreenModel::mainViewZoomRequested, this, [this](int zoom, int first) {
        TrackBar1->setValue(zoom);  // the slider keeps to 1 .. 10
        // The redraw sets the scroll range of the new zoom; the move after it redraws once more
        // through the scroll bar's change event when the start changes.
        Guarded([&] { ShowData(); });
        ScrollBar1->setValue(first);
    });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int zoom) { model_.SetZoomSetting(zoom); });
    model_.SetZoomSetting(TrackBar1->value());
    for (QLineEdit* note : Edit)
        connect(note, &QLineEdit::textChanged, this, [this] { model_.SetNames(ChannelNamesFromNotes(*ops_)); });
}

void TForm1::ReportCaptureReplaced()
{
    model_.SetNames(ChannelNamesFromNotes(*ops_));
    model_.CaptureReplaced();
}

void TForm1::SetCommandsEnabled(bool enabled)
{
    for (QPushButton* button : {Button1, Button3, Button4, Button6, Button7, Button8, Button9})
        button->setEnabled(enabled);
    Button2->setEnabled(enabled && !logic_->device.Connected());
}

// Controls are created in their declaration order; later ones lie on top.
void TForm1::BuildControls()
{
    Button1 = MakeButton(this, "开始采样", 280, 8, 65);
    Button2 = MakeButton(this, "连接", 16, 8, 33);
    Button3 = MakeButton(this, "回传数据", 352, 8, 65);
    Button4 = MakeButton(this, "设置采样参数", 96, 72, 161);
    Button6 = MakeButton(this, "状态回报", 280, 40, 65);
    Button7 = MakeButton(this, "刷新", 16, 112, 65);

    Image1 = Place(new WaveformImage(this), 88, 168, 500, 273);
    ImageMenu = new QMenu(Image1);
    ImageMenu->setObjectName("ImageMenu");

    ScrollBar1 = Place(new HorizontalScrollBar(this), 88, 112, 497, 17);
    ScrollBar1->setRange(0, 100);
    ScrollBar1->setValue(0);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);

    Label7 = MakeLabel(this, "", 88, 128, 505, 17);

    for (int n = 0; n < 8; ++n) {
        CheckBox[n] = Place(new QCheckBox(QStringLiteral("D%1").arg(n + 1), this), 8, CHANNEL_TOPS[n], 49,
                            CHANNEL_BOX_HEIGHTS[n]);
        CheckBox[n]->setChecked(true);
    }

    TrackBar1 = Place(new QSlider(Qt::Horizontal, this), 8, 144, 73, 25);
    TrackBar1->setRange(1, 10);
    TrackBar1->setValue(5);
    TrackBar1->setTickInterval(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setPageStep(1);

    for (int n = 0; n < 8; ++n)
        Edit[n] = Place(new QLineEdit(this), 48, CHANNEL_TOPS[n], 41, 21);

    Label8 = MakeLabel(this, "", 91, 152, 502, 13);
    Button8 = MakeButton(this, "存储器测试", 424, 8, 81);
    Button9 = MakeButton(this, "软件滤波", 512, 8, 73);

    ProgressBar1 = Place(new QProgressBar(this), 56, 8, 201, 25);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFocusPolicy(Qt::TabFocus);
    // The read-back paints the bar at each of its 165 positions while it holds the window; the
    // classic flat bar paints in an eighth of the time of the default style's gradient, rounded
    // frame and antialiased stripes.
    QStyle* barStyle = QStyleFactory::create(QStringLiteral("Windows"));
    barStyle->setParent(this);
    ProgressBar1->setStyle(barStyle);

    Memo1 = Place(new QPlainTextEdit(this), 88, 448, 505, 33);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    RadioGroup1 = Place(new QGroupBox(QString::fromUtf8("采样参数设置"), this), 16, 40, 249, 65);
    RadioItem[0] = Place(new QRadioButton(QString::fromUtf8("设时间"), RadioGroup1), 8, 16, 72, 20);
    RadioItem[1] = Place(new QRadioButton(QString::fromUtf8("设频率"), RadioGroup1), 8, 38, 72, 20);
    RadioItem[0]->setChecked(true);

    // The entry shows its initial value with the operator's decimal separator.
    const std::string separator = QLocale::system().decimalPoint().toStdString();
    Edit11 = Place(new QLineEdit(QString::fromStdString(FormatShortest(INITIAL_PERIOD_US, separator)), this), 96, 48,
                   113, 21);

    ComboBox1 = Place(new QComboBox(this), 208, 48, 49, 22);
    ComboBox1->setEditable(false);
    ComboBox1->addItems({QStringLiteral("us"), QStringLiteral("ms")});
    ComboBox1->setCurrentIndex(0);

    Label1 = MakeLabel(this, "采样总时长为：", 281, 73, 232, 13);
    Label2 = MakeLabel(this, "运行记录：", 16, 448, 60, 13);
    Label3 = MakeLabel(this, "信号标注", 40, 168, 48, 13);

    // Edit11, ComboBox1 and Button4 sit inside the frame of RadioGroup1 but belong to the window.
    Button4->raise();
    Edit11->raise();
    ComboBox1->raise();

    QWidget* focusOrder[] = {Button1,     Button2,     Button3,     Button4,     Button6,     Button7,
                             ScrollBar1,  CheckBox[0], CheckBox[1], CheckBox[2], CheckBox[3], CheckBox[4],
                             CheckBox[5], CheckBox[6], CheckBox[7], TrackBar1,   Edit[0],     Edit[1],
                             Edit[2],     Edit[3],     Edit[4],     Edit[5],     Edit[6],     Edit[7],
                             Button8,     Button9,     ProgressBar1, Memo1,      RadioItem[0], RadioItem[1],
                             Edit11,      ComboBox1};
    for (std::size_t i = 1; i < std::size(focusOrder); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
}

void TForm1::WireEvents()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    // A click that selects the other mode.
    for (QRadioButton* item : RadioItem)
        connect(item, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                RadioGroup1Click();
        });
    connect(Edit11, &QLineEdit::textChanged, this, &TForm1::Edit11Change);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm1::ScrollBar1Change);
    connect(Image1, &WaveformImage::pointerMoved, this, &TForm1::Image1MouseMove);
    connect(Image1, &WaveformImage::clicked, this, &TForm1::Image1Click);
    // The right button opens the picture's menu; the left keeps its meaning.
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ImageMenu->popup(Image1->mapToGlobal(at)); });
}

// An exception that escapes a handler is shown in the standard error box; the window goes on.
template <typename F>
void TForm1::Guarded(F&& handler)
{
    try {
        handler();
    } catch (...) {
        ShowErrorBox(CurrentExceptionMessage());
    }
}

void TForm1::OpenCaptureFile(const QString& path)
{
    Guarded([&] { filesMenu_->OpenPath(path); });
}

namespace {
// The one local file a drag carries, or an empty text.
QString DraggedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    return data->urls().front().toLocalFile();
}
}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DraggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = DraggedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    OpenCaptureFile(path);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// The redraw and the filter keep their names here; the logic names them by what they do.
void TForm1::ShowData() { logic_->view.Redraw(); }
void TForm1::SData() { logic_->filter.RemoveGlitches(); }

void TForm1::FormShow() { Guarded([&] { ShowData(); }); }
void TForm1::FormDestroy() { Guarded([&] { logic_->device.Close(); }); }
void TForm1::Button1Click() { Guarded([&] { logic_->capture.Start(); }); }
void TForm1::Button2Click() { Guarded([&] { logic_->device.Connect(); }); }
void TForm1::Button3Click()
{
    Guarded([&] {
        logic_->capture.ReadBack();
        filesMenu_->KeepReadBack();
    });
    ReportCaptureReplaced();
}
void TForm1::Button4Click() { Guarded([&] { logic_->sampling.ApplySampling(); }); }
void TForm1::Button6Click() { Guarded([&] { logic_->capture.ReportStatus(); }); }
void TForm1::Button7Click() { Guarded([&] { ShowData(); }); }
void TForm1::Button8Click() { Guarded([&] { logic_->capture.RunMemoryTest(); }); }
void TForm1::Button9Click()
{
    Guarded([&] { SData(); });
    ReportCaptureReplaced();
}
void TForm1::RadioGroup1Click() { Guarded([&] { logic_->sampling.SwitchMode(); }); }
void TForm1::Edit11Change() { Guarded([&] { logic_->sampling.PreviewEntry(); }); }
void TForm1::ScrollBar1Change() { Guarded([&] { ShowData(); }); }
void TForm1::Image1MouseMove(int x) { Guarded([&] { logic_->view.TrackPointer(x); }); }
void TForm1::Image1Click() { Guarded([&] { logic_->view.PlaceMarker(); }); }

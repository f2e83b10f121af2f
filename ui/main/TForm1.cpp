#include "TForm1.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <algorithm>

#include "CaptureFilesMenu.h"
#include "CaptureUntilMatch.h"
#include "ChannelNotes.h"
#include "ErrorBox.h"
#include "LibUsbApi.h"
#include "MainViewWheel.h"
#include "OneStepAction.h"
#include "QtWindowOps.h"
#include "ScreenModel.h"
#include "ViewNavigation.h"
#include "WaveformImage.h"

namespace {
// How long the segment of a long recording stays before the run log names it.
constexpr int SEGMENT_SETTLE_MS = 300;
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
    BuildMainFormControls(*this, *this);
    // A capture file dropped on the window opens as "打开采集…" opens it.
    setAcceptDrops(true);

    ops_ = std::make_unique<QtWindowOps>(*this, model_);
    logic_ = std::make_unique<FormLogic>(*ops_, *usb, *clock, model_);
    // Every window times a recording without a rate at the period set here.
    model_.SetOperatorPeriod([this] { return logic_->setting.SamplePeriodUs; });
    WireEvents();
    FollowModel();
    filesMenu_ = std::make_unique<CaptureFilesMenu>(*this, *ImageMenu, *ops_, *logic_);
    connect(filesMenu_.get(), &CaptureFilesMenu::captureOpened, this, [this] {
        if (model_.Segmented())
            model_.RequestWholeRecording();
    });
    ImageMenu->addSeparator();
    oneStep_ = new OneStepAction(*this, *ImageMenu, logic_->oneStep,
                                 [this](bool enabled) { SetCommandsEnabled(enabled); });
    // What follows every read-back of "回传数据"; the redraw of "刷新" comes after it.
    until_ = new CaptureUntilMatch(model_, *oneStep_, logic_->oneStep);
    logic_->oneStep.onReadBack = [this] {
        Guarded([&] { filesMenu_->KeepReadBack(); });
        until_->AfterReadBack();
    };
    // The other windows follow the one-step capture and may ask for it, its stop, captures until a
    // pattern appears, and a file.
    logic_->oneStep.onStep = [this](const std::string& step) { until_->Step(step, logic_->oneStep.Running()); };
    connect(&model_, &ScreenModel::captureUntilRequested, this, [this] { until_->Start(model_.UntilPattern()); });
    connect(&model_, &ScreenModel::captureStopRequested, until_, &CaptureUntilMatch::Stop);
    connect(&model_, &ScreenModel::captureRequested, this, [this] {
        if (oneStep_->action->isEnabled())
            oneStep_->action->trigger();
    });
    connect(&model_, &ScreenModel::captureStopRequested, oneStep_, &OneStepAction::Stop);
    connect(&model_, &ScreenModel::openFileRequested, this, [this] { filesMenu_->openAction->trigger(); });
    wheel_ = new MainViewWheel(model_, *Image1);
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
    // The model may outlive this window; its windows then time at the initial period.
    model_.SetOperatorPeriod([] { return INITIAL_PERIOD_US; });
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
    connect(&model_, &ScreenModel::mainViewZoomStepRequested, this, [this](int steps, int pointerX) {
        const int before = TrackBar1->value();
        const int zoom = std::clamp(before + steps, TrackBar1->minimum(), TrackBar1->maximum());
        if (zoom == before)
            return;
        const ShownSpan& shown = model_.MainView();
        model_.ZoomMainView(zoom, StartKeepingPointer(shown.startSample, shown.visibleCount > 0 ? shown.pixelsPerSample : before,
                                                      zoom, pointerX, Image1->width(), TRACE_LEFT_X, SAMPLE_COUNT));
    });
    model_.SetNames(ChannelNamesFromNotes(*ops_));
    for (QLineEdit* note : Edit)
        connect(note, &QLineEdit::textChanged, this, [this] { model_.SetNames(ChannelNamesFromNotes(*ops_)); });
}

void TForm1::SetCommandsEnabled(bool enabled)
{
    for (QPushButton* button : {Button1, Button3, Button4, Button6, Button7, Button8, Button9})
        button->setEnabled(enabled);
    Button2->setEnabled(enabled && !logic_->device.Connected());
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
}
void TForm1::Button4Click() { Guarded([&] { logic_->sampling.ApplySampling(); }); }
void TForm1::Button6Click() { Guarded([&] { logic_->capture.ReportStatus(); }); }
void TForm1::Button7Click() { Guarded([&] { ShowData(); }); }
void TForm1::Button8Click() { Guarded([&] { logic_->capture.RunMemoryTest(); }); }
void TForm1::Button9Click() { Guarded([&] { SData(); }); }
void TForm1::RadioGroup1Click() { Guarded([&] { logic_->sampling.SwitchMode(); }); }
void TForm1::Edit11Change() { Guarded([&] { logic_->sampling.PreviewEntry(); }); }
void TForm1::ScrollBar1Change() { Guarded([&] { ShowData(); }); }
void TForm1::Image1MouseMove(int x) { Guarded([&] { logic_->view.TrackPointer(x); }); }
void TForm1::Image1Click() { Guarded([&] { logic_->view.PlaceMarker(); }); }

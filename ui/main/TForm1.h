#pragma once
// The main window: every control at its place with its initial value, each event
// forwarded to the logic. Holds no logic of its own. It follows the screen model and reports to
// it: the capture it replaced, the view it drew, the names in its note fields, the link.
// Its controls are its own; each carries its name as its object name.
#include <QWidget>
#include <memory>

#include "FormLogic.h"
#include "MainFormControls.h"

class CaptureFilesMenu;
class CaptureUntilMatch;
class QTimer;
class MainViewWheel;
class OneStepAction;
class QtWindowOps;
class ScreenModel;

class TForm1 final : public QWidget, private MainFormControls {
    Q_OBJECT
public:
    // Without a USB seam and a clock the window talks to the real libusb on the steady clock.
    explicit TForm1(ScreenModel& model, UsbApi* usb = nullptr, Clock* clock = nullptr);
    ~TForm1() override;

    FormLogic& Logic() { return *logic_; }

    // The waveform picture's context menu (right button); the other windows add their actions.
    QMenu* PictureMenu() const { return ImageMenu; }
    // Its file actions: save, open, exports, recent captures.
    CaptureFilesMenu& FilesMenu() { return *filesMenu_; }
    // Opens a capture file in place of the capture on screen, as "打开采集…" does once a name is
    // chosen (a file named on the command line, or dropped on the window).
    void OpenCaptureFile(const QString& path);
    // "采集并显示" (F5).
    OneStepAction& CaptureAndShow() { return *oneStep_; }

    // Event handlers.
    void FormCreate() {}
    void FormShow();
    void FormDestroy();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void RadioGroup1Click();
    void Edit11Change();
    void ScrollBar1Change();
    void Image1MouseMove(int x);
    void Image1Click();
    // The redraw of the picture and the glitch filter.
    void ShowData();
    void SData();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class QtWindowOps;

    template <typename F>
    void Guarded(F&& handler);
    void WireEvents();
    void FollowModel();
    // A capture was read back, opened or filtered.
    // The buttons, off while "采集并显示" runs; "连接" only while no analyzer is connected.
    void SetCommandsEnabled(bool enabled);

    ScreenModel& model_;
    std::unique_ptr<UsbApi> ownUsb_;
    std::unique_ptr<Clock> ownClock_;
    std::unique_ptr<QtWindowOps> ops_;
    std::unique_ptr<FormLogic> logic_;
    std::unique_ptr<CaptureFilesMenu> filesMenu_;
    OneStepAction* oneStep_ = nullptr;
    CaptureUntilMatch* until_ = nullptr;
    MainViewWheel* wheel_ = nullptr;
    // Restarted by each change of segment; the run log names the segment when it runs out.
    QTimer* segmentSettle_ = nullptr;
    bool shown_ = false;
};

#pragma once
// The main window: every control at its place with its initial value, each event
// forwarded to the logic. Holds no logic of its own.
#include <QWidget>
#include <memory>

#include "TavrelVersion.h"
#include "FormLogic.h"

class CaptureFilesMenu;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QtWindowOps;
class WaveformImage;

inline constexpr const char* APP_TITLE = "Tavrel " TAVREL_VERSION;
inline constexpr const char* FORM_CAPTION = "USB逻辑分析仪(DEMO)";

class TForm1 final : public QWidget {
    Q_OBJECT
public:
    // Without arguments the window talks to the real libusb on the steady clock.
    explicit TForm1(UsbApi* usb = nullptr, Clock* clock = nullptr);
    ~TForm1() override;

    FormLogic& Logic() { return *logic_; }
    // The window operations, for front ends that read the controls as the logic does.
    WindowOps& Ops();

    // The controls, by their names in the window.
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button6;
    QPushButton* Button7;
    WaveformImage* Image1;
    QScrollBar* ScrollBar1;
    QLabel* Label7;
    QCheckBox* CheckBox[8];
    QSlider* TrackBar1;
    QLineEdit* Edit[8];  // Edit3 .. Edit10
    QLabel* Label8;
    QPushButton* Button8;
    QPushButton* Button9;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* Memo1;
    QGroupBox* RadioGroup1;
    QRadioButton* RadioItem[2];
    QLineEdit* Edit11;
    QComboBox* ComboBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;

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

    // The waveform picture's context menu (right button); front ends add their actions.
    QMenu* ImageMenu;
    // Its file actions: save, open, exports, recent captures.
    CaptureFilesMenu& FilesMenu() { return *filesMenu_; }

signals:
    // The capture on screen was replaced or changed: read back, opened, filtered.
    void CaptureReplaced();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    template <typename F>
    void Guarded(F&& handler);
    void WireEvents();

    std::unique_ptr<UsbApi> ownUsb_;
    std::unique_ptr<Clock> ownClock_;
    std::unique_ptr<QtWindowOps> ops_;
    std::unique_ptr<FormLogic> logic_;
    std::unique_ptr<CaptureFilesMenu> filesMenu_;
    bool shown_ = false;
};

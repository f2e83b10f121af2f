#pragma once
// The main window's controls at their places, with their initial values and their names as
// object names, and nothing behind them. The window builds itself with them; the start-up
// benchmark builds the same controls in a bare window, to tell what they cost from what the
// program adds.
#include <QWidget>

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
class WaveformImage;

inline constexpr const char* FORM_CAPTION = "USB逻辑分析仪(DEMO)";

// The controls, by their names in the window; the form owns them.
struct MainFormControls {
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
    // The waveform picture's context menu.
    QMenu* ImageMenu;
};

// Gives form its caption, place and size, and creates every control on it into c.
void BuildMainFormControls(QWidget& form, MainFormControls& c);

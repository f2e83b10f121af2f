#pragma once
// The main window's controls, found by their object names as a tool outside the window would
// find them: Controls(form).Button3->click().
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <stdexcept>

#include "WaveformImage.h"

struct MainControls {
    explicit MainControls(const QWidget& form)
        : Button1(Find<QPushButton>(form, "Button1")),
          Button2(Find<QPushButton>(form, "Button2")),
          Button3(Find<QPushButton>(form, "Button3")),
          Button4(Find<QPushButton>(form, "Button4")),
          Button6(Find<QPushButton>(form, "Button6")),
          Button7(Find<QPushButton>(form, "Button7")),
          Button8(Find<QPushButton>(form, "Button8")),
          Button9(Find<QPushButton>(form, "Button9")),
          Image1(Find<WaveformImage>(form, "Image1")),
          ImageMenu(Find<QMenu>(form, "ImageMenu")),
          ScrollBar1(Find<QScrollBar>(form, "ScrollBar1")),
          TrackBar1(Find<QSlider>(form, "TrackBar1")),
          Label1(Find<QLabel>(form, "Label1")),
          Label2(Find<QLabel>(form, "Label2")),
          Label3(Find<QLabel>(form, "Label3")),
          Label7(Find<QLabel>(form, "Label7")),
          Label8(Find<QLabel>(form, "Label8")),
          ProgressBar1(Find<QProgressBar>(form, "ProgressBar1")),
          Memo1(Find<QPlainTextEdit>(form, "Memo1")),
          RadioGroup1(Find<QGroupBox>(form, "RadioGroup1")),
          Edit11(Find<QLineEdit>(form, "Edit11")),
          ComboBox1(Find<QComboBox>(form, "ComboBox1"))
    {
        for (int n = 0; n < 8; ++n) {
            CheckBox[n] = Find<QCheckBox>(form, QStringLiteral("CheckBox%1").arg(n + 1));
            Edit[n] = Find<QLineEdit>(form, QStringLiteral("Edit%1").arg(n + 3));
        }
        RadioItem[0] = Find<QRadioButton>(form, "RadioItem1");
        RadioItem[1] = Find<QRadioButton>(form, "RadioItem2");
    }

    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button6;
    QPushButton* Button7;
    QPushButton* Button8;
    QPushButton* Button9;
    WaveformImage* Image1;
    QMenu* ImageMenu;
    QScrollBar* ScrollBar1;
    QSlider* TrackBar1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label7;
    QLabel* Label8;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* Memo1;
    QGroupBox* RadioGroup1;
    QLineEdit* Edit11;
    QComboBox* ComboBox1;
    QCheckBox* CheckBox[8];
    QLineEdit* Edit[8];  // Edit3 .. Edit10
    QRadioButton* RadioItem[2];

private:
    template <typename T>
    static T* Find(const QWidget& form, const QString& name)
    {
        T* found = form.findChild<T*>(name);
        if (found == nullptr)
            throw std::logic_error("the main window has no control " + name.toStdString());
        return found;
    }
};

inline MainControls Controls(const QWidget& form) { return MainControls(form); }

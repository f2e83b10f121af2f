/*
 * Fills the control pointers of MainFormControls by looking up, in a given window, the child
 * widget that has the expected type and the same object name, so a test drives the window only
 * through what it exposes by name. All lookups happen in the constructor. A control that cannot be
 * found throws std::logic_error there, before a test can use a null pointer. Controls() builds one
 * for use in a single expression.
 */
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
#include <utility>

#include "MainFormControls.h"
#include "WaveformImage.h"

// The same controls as the window builds them (MainFormControls), each found by its name.
struct MainControls : MainFormControls {
    explicit MainControls(const QWidget& form)
    {
        // Each entry pairs the member to set with the object name to look up, so one loop fills
        // them all.
        const std::pair<QPushButton**, const char*> buttons[] = {
            {&Button1, "Button1"}, {&Button2, "Button2"}, {&Button3, "Button3"}, {&Button4, "Button4"},
            {&Button6, "Button6"}, {&Button7, "Button7"}, {&Button8, "Button8"}, {&Button9, "Button9"}};
        for (const auto& [button, name] : buttons)
            *button = Find<QPushButton>(form, name);
        Image1 = Find<WaveformImage>(form, "Image1");
        ImageMenu = Find<QMenu>(form, "ImageMenu");
        ScrollBar1 = Find<QScrollBar>(form, "ScrollBar1");
        TrackBar1 = Find<QSlider>(form, "TrackBar1");
        const std::pair<QLabel**, const char*> labels[] = {
            {&Label1, "Label1"}, {&Label2, "Label2"}, {&Label3, "Label3"}, {&Label7, "Label7"}, {&Label8, "Label8"}};
        for (const auto& [label, name] : labels)
            *label = Find<QLabel>(form, name);
        ProgressBar1 = Find<QProgressBar>(form, "ProgressBar1");
        Memo1 = Find<QPlainTextEdit>(form, "Memo1");
        RadioGroup1 = Find<QGroupBox>(form, "RadioGroup1");
        Edit11 = Find<QLineEdit>(form, "Edit11");
        ComboBox1 = Find<QComboBox>(form, "ComboBox1");
        // Check boxes are numbered from 1 and these line edits from 3: n = 0 sets CheckBox[0] from
        // "CheckBox1" and Edit[0] from "Edit3", and n = 7 ends at "CheckBox8" and "Edit10".
        for (int n = 0; n < 8; ++n) {
            CheckBox[n] = Find<QCheckBox>(form, QStringLiteral("CheckBox%1").arg(n + 1));
            Edit[n] = Find<QLineEdit>(form, QStringLiteral("Edit%1").arg(n + 3));
        }
        RadioItem[0] = Find<QRadioButton>(form, "RadioItem1");
        RadioItem[1] = Find<QRadioButton>(form, "RadioItem2");
    }

private:
    template <typename T>
    static T* Find(const QWidget& form, const QString& name)
    {
        // findChild searches every descendant, not just direct children, and returns null when no
        // object of type T has this name; that null becomes the throw below.
        T* found = form.findChild<T*>(name);
        if (found == nullptr)
            throw std::logic_error("the main window has no control " + name.toStdString());
        return found;
    }
};

inline MainControls Controls(const QWidget& form) { return MainControls(form); }

#include "QtWindowOps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

#include "ScreenModel.h"
#include "TForm1.h"
#include "WaveformImage.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}

void ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(text), QMessageBox::Ok, parent);
    box.exec();
}

QtWindowOps::QtWindowOps(TForm1& form, ScreenModel& model)
    : form_(form),
      model_(model), separator_(QLocale::system().decimalPoint().toStdString())
{
}

void QtWindowOps::ShowMessage(const std::string& text, const std::string& caption)
{
    ShowMessageBox(&form_, text, caption);
}

void QtWindowOps::AppendLog(const std::string& line) { form_.Memo1->appendPlainText(Q(line)); }

std::string QtWindowOps::EntryText() { return form_.Edit11->text().toStdString(); }

// QLineEdit raises textChanged only when the text really changes.
void QtWindowOps::SetEntryText(const std::string& text) { form_.Edit11->setText(Q(text)); }

SamplingMode QtWindowOps::Mode()
{
    return form_.RadioItem[1]->isChecked() ? SamplingMode::Frequency : SamplingMode::Period;
}

SamplingUnit QtWindowOps::Unit() { return static_cast<SamplingUnit>(form_.ComboBox1->currentIndex()); }
void QtWindowOps::ClearUnits() { form_.ComboBox1->clear(); }
void QtWindowOps::AddUnit(const std::string& unit) { form_.ComboBox1->addItem(Q(unit)); }
void QtWindowOps::SelectUnit(SamplingUnit unit) { form_.ComboBox1->setCurrentIndex(static_cast<int>(unit)); }

void QtWindowOps::SetLabelText(LabelId label, const std::string& text)
{
    QLabel* target = label == LabelId::Label1 ? form_.Label1 : label == LabelId::Label7 ? form_.Label7 : form_.Label8;
    target->setText(Q(text));
}

void QtWindowOps::SetProgressMax(int maximum) { form_.ProgressBar1->setMaximum(maximum); }

// The read-back holds the window, so the bar is painted from here: at most once per display
// frame (a second paint within a frame never reaches the screen) and always at its last
// position. Every position is still set, and a skipped one is painted with the next paint.
void QtWindowOps::SetProgressPosition(int position)
{
    QProgressBar* bar = form_.ProgressBar1;
    // QProgressBar repaints by itself when the bar grows by a chunk; the pacing decides instead.
    bar->setUpdatesEnabled(false);
    bar->setValue(position);
    bar->setUpdatesEnabled(true);  // marks the bar for the next paint of the window
    if (bar->isVisible() && (position == bar->maximum() || progressPacer_.FrameDue(*bar))) {
        bar->repaint();
        progressPacer_.Painted();
    }
}

// QScrollBar moves a position above the new maximum down to it and raises valueChanged.
void QtWindowOps::SetScrollMax(int maximum) { form_.ScrollBar1->setMaximum(maximum); }
int QtWindowOps::ScrollPosition() { return form_.ScrollBar1->value(); }

int QtWindowOps::ZoomPosition() { return form_.TrackBar1->value(); }

bool QtWindowOps::ChannelShown(int channel) { return form_.CheckBox[channel - 1]->isChecked(); }

std::string QtWindowOps::ChannelNote(int channel) { return form_.Edit[channel - 1]->text().toStdString(); }

void QtWindowOps::SetChannelNote(int channel, const std::string& text)
{
    QLineEdit* note = form_.Edit[channel - 1];
    note->setText(QString::fromStdString(text));
    // A name longer than the field shows its start, which tells names apart, not its end.
    note->home(false);
}

// The picture is retained; the window shows it at its next paint.
Canvas& QtWindowOps::Image()
{
    form_.Image1->PictureChanged();
    return form_.Image1->Canvas();
}

void QtWindowOps::DisableConnectButton()
{
    form_.Button2->setEnabled(false);
}

void QtWindowOps::EnableConnectButton()
{
    form_.Button2->setEnabled(true);
}

std::string QtWindowOps::DecimalSeparator() { return separator_; }

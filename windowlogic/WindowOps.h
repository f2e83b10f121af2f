#pragma once
// Everything the logic may do to the main window. The Qt window implements it;
// tests use a recording fake. Texts are UTF-8.
#include <string>

#include "Canvas.h"
#include "SamplingChoice.h"

enum class LabelId { Label1, Label7, Label8 };

class WindowOps {
public:
    virtual ~WindowOps() = default;

    // Modal box with one OK button and no icon; returns when the operator closes it.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // Appends one line at the end of the run log (Memo1).
    virtual void AppendLog(const std::string& line) = 0;

    // Entry field Edit11. Replacing the text raises its change event, but only
    // when the new text differs from the current one.
    virtual std::string EntryText() = 0;
    virtual void SetEntryText(const std::string& text) = 0;

    // RadioGroup1.
    virtual SamplingMode Mode() = 0;

    // ComboBox1, the unit list.
    virtual SamplingUnit Unit() = 0;
    virtual void ClearUnits() = 0;
    virtual void AddUnit(const std::string& unit) = 0;
    virtual void SelectUnit(SamplingUnit unit) = 0;

    virtual void SetLabelText(LabelId label, const std::string& text) = 0;

    // ProgressBar1. Setting the position shows it at once, even while an
    // operation holds the window.
    virtual void SetProgressMax(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;

    // ScrollBar1. Lowering the maximum below the position moves the position
    // down to it, which raises the scroll bar's change event.
    virtual void SetScrollMax(int maximum) = 0;
    virtual int ScrollPosition() = 0;

    // TrackBar1, the zoom slider (1 to 10).
    virtual int ZoomPosition() = 0;

    // CheckBox1 to CheckBox8; channel is 1 to 8.
    virtual bool ChannelShown(int channel) = 0;

    // Edit3 to Edit10, the "信号标注" column; channel is 1 to 8.
    virtual std::string ChannelNote(int channel) = 0;
    virtual void SetChannelNote(int channel, const std::string& text) = 0;

    // The retained picture of Image1.
    virtual Canvas& Image() = 0;

    // Button2 "连接".
    virtual void DisableConnectButton() = 0;
    // After the analyzer left the bus, so that it can be connected again.
    virtual void EnableConnectButton() = 0;

    // Decimal separator of the operator's locale, for parsing and formatting numbers.
    virtual std::string DecimalSeparator() = 0;
};

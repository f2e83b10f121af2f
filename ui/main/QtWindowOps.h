#pragma once
// The window operations of the logic, on the Qt controls of TForm1; the link state goes to the
// screen model too.
#include "DisplayFramePacer.h"
#include "WindowOps.h"

class QWidget;
class ScreenModel;
class TForm1;

class QtWindowOps final : public WindowOps {
public:
    QtWindowOps(TForm1& form, ScreenModel& model);

    void ShowMessage(const std::string& text, const std::string& caption) override;
    void AppendLog(const std::string& line) override;
    std::string EntryText() override;
    void SetEntryText(const std::string& text) override;
    SamplingMode Mode() override;
    SamplingUnit Unit() override;
    void ClearUnits() override;
    void AddUnit(const std::string& unit) override;
    void SelectUnit(SamplingUnit unit) override;
    void SetLabelText(LabelId label, const std::string& text) override;
    void SetProgressMax(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetScrollMax(int maximum) override;
    int ScrollPosition() override;
    int ZoomPosition() override;
    bool ChannelShown(int channel) override;
    std::string ChannelNote(int channel) override;
    void SetChannelNote(int channel, const std::string& text) override;
    Canvas& Image() override;
    void DisableConnectButton() override;
    void EnableConnectButton() override;
    std::string DecimalSeparator() override;

private:
    TForm1& form_;
    ScreenModel& model_;
    // The locale does not change while the program runs.
    std::string separator_;
    DisplayFramePacer progressPacer_;
};

// Text and caption, one OK button, no icon; modal.
void ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption);

#include "SamplingControl.h"

#include "WindowTexts.h"
#include "SamplingMath.h"

SamplingControl::SamplingControl(WindowOps& window, DeviceLink& link, SamplingState& state, Clock& clock)
    : window_(window), link_(link), state_(state), clock_(clock)
{
}

void SamplingControl::SwitchMode()
{
    window_.ClearUnits();
    if (window_.Mode() == SamplingMode::Period) {
        window_.AddUnit(UNIT_US);
        window_.AddUnit(UNIT_MS);
    } else {
        window_.AddUnit(UNIT_KHZ);
        window_.AddUnit(UNIT_MHZ);
    }
    window_.SelectUnit(SamplingUnit::Base);
}

void SamplingControl::PreviewEntry()
{
    const LiveCheck check = CheckEntryLive(window_.Mode(), window_.Unit(), window_.EntryText(),
                                           window_.DecimalSeparator());
    if (check.verdict != EntryVerdict::Valid) {
        RejectEntry(check.verdict);
        return;
    }
    window_.SetLabelText(LabelId::Label1, check.label);
}

void SamplingControl::ApplySampling()
{
    const SettingCheck check = CheckEntryForSetting(window_.Mode(), window_.Unit(), window_.EntryText(),
                                                    window_.DecimalSeparator());
    if (check.verdict != EntryVerdict::Valid) {
        RejectEntry(check.verdict);
        return;
    }
    // The next capture's period, whatever the analyzer answers.
    state_.SamplePeriodUs = check.periodUs;
    window_.AppendLog(SettingLogLine(check.timeBase));

    if (!link_.Connected()) {
        window_.ShowMessage(MSG_NOT_CONNECTED, CAPTION_ERROR);
        return;
    }
    const TimeBaseResult result = link_.Session().SetTimeBase(check.timeBase);
    switch (result.reply) {
    case TimeBaseReply::NoValidAnswer:
        window_.ShowMessage(MSG_TIMEBASE_NO_REPLY, CAPTION_ERROR);
        break;
    case TimeBaseReply::Refused:
        window_.ShowMessage(MSG_TIMEBASE_REFUSED, CAPTION_ERROR);
        break;
    case TimeBaseReply::Accepted:
        state_.AcceptedSetting = SamplingSetting{check.periodUs, check.timeBase};
        window_.ShowMessage(MSG_TIMEBASE_ACCEPTED, CAPTION_OK);
        break;
    case TimeBaseReply::Unknown:
        break;
    }
}

void SamplingControl::RejectEntry(EntryVerdict verdict)
{
    window_.ShowMessage(verdict == EntryVerdict::NotANumber ? MSG_NOT_A_NUMBER : MSG_OUT_OF_RANGE, CAPTION_ERROR);
    // Clearing a non-empty entry raises its change event: the live check runs once more on "".
    window_.SetEntryText("");
}

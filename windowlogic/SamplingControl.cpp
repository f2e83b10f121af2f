/*
 * Handles the sampling panel: the unit list for the chosen mode, a live check of the entry, and
 * sending the checked period as a time base. ApplySampling and EnsureSetting share the same check
 * and SendSetting. The first confirms with a box; the second serves F5, skips a setting the
 * analyzer already accepted in this run, and succeeds only on an accepted reply.
 */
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
    // Base selects the first unit just added: µs in period mode, kHz in frequency mode.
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
    SendSetting(check, true);
}

bool SamplingControl::EnsureSetting()
{
    const SettingCheck check = CheckEntryForSetting(window_.Mode(), window_.Unit(), window_.EntryText(),
                                                    window_.DecimalSeparator());
    if (check.verdict != EntryVerdict::Valid) {
        RejectEntry(check.verdict);
        return false;
    }
    // An unchanged accepted setting is not sent again, but the stored period still follows the
    // entry.
    if (state_.AcceptedSetting == SamplingSetting{check.periodUs, check.timeBase}) {
        state_.SamplePeriodUs = check.periodUs;
        return true;
    }
    const TimeBaseReply reply = SendSetting(check, false);
    // "设置采样参数" passes over an answer it does not know; a capture at an unknown rate is not taken.
    if (reply == TimeBaseReply::Unknown)
        window_.AppendLog(LOG_SETTING_UNCONFIRMED);
    // NoValidAnswer and Refused have already shown their box in SendSetting, and Unknown gets only
    // the log line; all three make F5 stop.
    return reply == TimeBaseReply::Accepted;
}

TimeBaseReply SamplingControl::SendSetting(const SettingCheck& check, bool confirm)
{
    // The next capture's period, whatever the analyzer answers.
    state_.SamplePeriodUs = check.periodUs;
    window_.AppendLog(SettingLogLine(check.timeBase));

    // Without an analyzer the box is shown and NoValidAnswer is returned, so nothing is sent and
    // AcceptedSetting stays unchanged.
    if (!link_.Connected()) {
        window_.ShowMessage(MSG_NOT_CONNECTED, CAPTION_ERROR);
        return TimeBaseReply::NoValidAnswer;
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
        // Only an accepted reply records the setting, so after a refusal EnsureSetting sends it
        // again.
        state_.AcceptedSetting = SamplingSetting{check.periodUs, check.timeBase};
        if (confirm)
            window_.ShowMessage(MSG_TIMEBASE_ACCEPTED, CAPTION_OK);
        break;
    case TimeBaseReply::Unknown:
        break;
    }
    return result.reply;
}

void SamplingControl::RejectEntry(EntryVerdict verdict)
{
    window_.ShowMessage(verdict == EntryVerdict::NotANumber ? MSG_NOT_A_NUMBER : MSG_OUT_OF_RANGE, CAPTION_ERROR);
    // Clearing a non-empty entry raises its change event: the live check runs once more on "".
    window_.SetEntryText("");
}

/*
 * Handles the sampling settings. The mode picks the unit list, each edit of the entry is checked
 * live and its label updated, and the set button checks the entry again, stores the period and
 * sends the time base to the analyzer. SamplePeriodUs changes on every valid setting, while
 * AcceptedSetting changes only when the analyzer accepts.
 */
#include "SamplingControl.h"

#include <array>

#include "acquisition/CommandBounds.h"
#include "acquisition/SamplingMath.h"

SamplingControl::SamplingControl(WindowOps& window, DeviceLink& link, CaptureState& state, Clock& clock)
    : window_(window), link_(link), state_(state), clock_(clock)
{
}

void SamplingControl::RadioGroup1Click()
{
    window_.ClearUnits();
    if (window_.Mode() == SamplingMode::Period) {
        window_.AddUnit(UNIT_US);
        window_.AddUnit(UNIT_MS);
    } else {
        window_.AddUnit(UNIT_KHZ);
        window_.AddUnit(UNIT_MHZ);
    }
    // The list was just refilled, so a unit must be chosen again; Base is selected for both modes.
    window_.SelectUnit(SamplingUnit::Base);
}

void SamplingControl::Edit11Change()
{
    const LiveCheck check = CheckEntryLive(window_.Mode(), window_.Unit(), window_.EntryText(),
                                           window_.DecimalSeparator());
    if (check.verdict != EntryVerdict::Valid) {
        RejectEntry(check.verdict);
        return;
    }
    window_.SetLabelText(LabelId::Label1, check.label);
}

void SamplingControl::Button4Click()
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

    // Reached only with a valid entry, so the period is stored and logged even when no analyzer is
    // connected.
    if (!link_.Connected()) {
        window_.ShowMessage(MSG_NOT_CONNECTED, CAPTION_ERROR);
        return;
    }
    // The timer count and prescaler code go in the first two parameter bytes; the other two stay
    // 0.
    const SetupParams params{check.timeBase.timerCount, check.timeBase.prescalerCode, 0, 0};
    std::array<std::uint8_t, SET_TIMEBASE_LENGTH> reply{};
    if (!RequestUntilOneByte(link_, clock_, TIMEBASE_BOUND, REQ_SET_TIMEBASE, params, reply.data(),
                             SET_TIMEBASE_LENGTH)) {
        window_.ShowMessage(MSG_TIMEBASE_NO_REPLY, CAPTION_ERROR);
        return;
    }
    // A reply byte other than refused or accepted leaves no message and no accepted setting.
    if (reply[0] == TIMEBASE_REFUSED)
        window_.ShowMessage(MSG_TIMEBASE_REFUSED, CAPTION_ERROR);
    else if (reply[0] == TIMEBASE_ACCEPTED) {
        state_.AcceptedSetting = SamplingSetting{check.periodUs, check.timeBase};
        window_.ShowMessage(MSG_TIMEBASE_ACCEPTED, CAPTION_OK);
    }
}

void SamplingControl::RejectEntry(EntryVerdict verdict)
{
    window_.ShowMessage(verdict == EntryVerdict::NotANumber ? MSG_NOT_A_NUMBER : MSG_OUT_OF_RANGE, CAPTION_ERROR);
    // Clearing a non-empty entry raises its change event: the live check runs once more on "".
    window_.SetEntryText("");
}

#pragma once
// "采样参数设置": the unit list, the live check of the entry, and "设置采样参数".
#include "SamplingMath.h"
#include "DeviceLink.h"
#include "SamplingState.h"
#include "Clock.h"
#include "WindowOps.h"
#include "WindowTexts.h"


class SamplingControl {
public:
    SamplingControl(WindowOps& window, DeviceLink& link, SamplingState& setting, Clock& clock);

    // Mode picked: refills the unit list with the mode's two units and selects the first.
    void SwitchMode();
    // Entry text changed: shows the capture's total duration, or rejects the entry.
    void PreviewEntry();
    // "设置采样参数": checks the entry, stores the period and sends the time base.
    void ApplySampling();
    // For "采集并显示": the entry checked and sent as "设置采样参数" does, but without the "OK" box,
    // and only when it differs from the setting the analyzer last accepted in this run (or none
    // was). True when the analyzer holds the entry's setting.
    bool EnsureSetting();

private:
    // Message for the verdict, then the entry is cleared.
    void RejectEntry(EntryVerdict verdict);
    // The checked entry stored, logged and sent; the boxes of "设置采样参数", "OK" only when confirm.
    TimeBaseReply SendSetting(const SettingCheck& check, bool confirm);

    WindowOps& window_;
    DeviceLink& link_;
    SamplingState& state_;
    Clock& clock_;
};

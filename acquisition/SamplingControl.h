#pragma once
// "采样参数设置": the unit list, the live check of the entry, and "设置采样参数".
#include "device/DeviceLink.h"
#include "shared/CaptureState.h"
#include "shared/Clock.h"
#include "shared/WindowOps.h"

class SamplingControl {
public:
    SamplingControl(WindowOps& window, DeviceLink& link, CaptureState& state, Clock& clock);

    void RadioGroup1Click();
    void Edit11Change();
    void Button4Click();

private:
    WindowOps& window_;
    DeviceLink& link_;
    CaptureState& state_;
    Clock& clock_;
};

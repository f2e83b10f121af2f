/*
 * Declares the start, read-back, status and memory-test handlers, which act through the window,
 * link, state and clock references held from construction.
 */
#pragma once
// "开始采样", "状态回报", "存储器测试" and "回传数据".
#include "device/DeviceLink.h"
#include "shared/CaptureState.h"
#include "shared/Clock.h"
#include "shared/WindowOps.h"

class CaptureCommands {
public:
    CaptureCommands(WindowOps& window, DeviceLink& link, CaptureState& state, Clock& clock);

    void Button1Click();
    void Button3Click();
    void Button6Click();
    void Button8Click();

private:
    WindowOps& window_;
    DeviceLink& link_;
    CaptureState& state_;
    Clock& clock_;
};

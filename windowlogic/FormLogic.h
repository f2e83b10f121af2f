#pragma once
// Everything behind the main window's events, free of any toolkit: the Qt main window and the
// tests' recording window both drive this same object.
#include "CaptureCommands.h"
#include "SamplingControl.h"
#include "DeviceLink.h"
#include "MarkerState.h"
#include "SamplingState.h"
#include "ScreenCapture.h"
#include "Clock.h"
#include "WindowOps.h"
#include "GlitchFilter.h"
#include "OneStepCapture.h"
#include "WaveformView.h"

struct FormLogic {
    // The capture on screen belongs to the caller (the Qt front end's screen model), which outlives this.
    FormLogic(WindowOps& window, UsbApi& usb, Clock& clock, ScreenCapture& sharedScreen)
        : screen(sharedScreen),
          device(usb, window, clock),
          sampling(window, device, setting, clock),
          capture(window, device, screen, setting, clock),
          view(window, screen, setting, marker),
          filter(screen),
          oneStep(window, device, sampling, capture, view, setting, clock)
    {
    }

    // With a capture of its own, for front ends without a model.
    FormLogic(WindowOps& window, UsbApi& usb, Clock& clock) : FormLogic(window, usb, clock, ownScreen_) {}

private:
    ScreenCapture ownScreen_;  // unused when the capture on screen is shared

public:
    ScreenCapture& screen;
    SamplingState setting;
    MarkerState marker;
    DeviceLink device;
    SamplingControl sampling;
    CaptureCommands capture;
    WaveformView view;
    GlitchFilter filter;
    OneStepCapture oneStep;
};

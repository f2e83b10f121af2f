#pragma once
// Everything behind the main window's events, free of any toolkit: the Qt window
// Qt main window and the tests' recording window both drive this same object.
#include "CaptureCommands.h"
#include "SamplingControl.h"
#include "DeviceLink.h"
#include "CaptureState.h"
#include "Clock.h"
#include "WindowOps.h"
#include "GlitchFilter.h"
#include "WaveformView.h"

struct FormLogic {
    // The state belongs to the caller (the Qt front end's screen model), which outlives this.
    FormLogic(WindowOps& window, UsbApi& usb, Clock& clock, CaptureState& sharedState)
        : state(sharedState),
          device(usb, state, window, clock),
          sampling(window, device, state, clock),
          capture(window, device, state, clock),
          view(window, state),
          filter(state)
    {
    }

    // With a state of its own, for front ends without a model.
    FormLogic(WindowOps& window, UsbApi& usb, Clock& clock) : FormLogic(window, usb, clock, ownState_) {}

private:
    CaptureState ownState_;  // unused when the state is shared

public:
    CaptureState& state;
    DeviceLink device;
    SamplingControl sampling;
    CaptureCommands capture;
    WaveformView view;
    GlitchFilter filter;
};

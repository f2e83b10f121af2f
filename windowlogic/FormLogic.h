#pragma once
// Everything behind the main window's events, free of any toolkit: the Qt window
// TForm1 and the tests' recording window both drive this same object.
#include "CaptureCommands.h"
#include "SamplingControl.h"
#include "DeviceLink.h"
#include "CaptureState.h"
#include "Clock.h"
#include "WindowOps.h"
#include "GlitchFilter.h"
#include "WaveformView.h"

struct FormLogic {
    FormLogic(WindowOps& window, UsbApi& usb, Clock& clock)
        : device(usb, state, window, clock),
          sampling(window, device, state, clock),
          capture(window, device, state, clock),
          view(window, state),
          filter(state)
    {
    }

    CaptureState state;
    DeviceLink device;
    SamplingControl sampling;
    CaptureCommands capture;
    WaveformView view;
    GlitchFilter filter;
};

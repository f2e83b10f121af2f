#pragma once
// The logic of the main window wired to a recording window and to an emulated
// analyzer on an in-process USB bus, all on one manual clock.
#include "FormLogic.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"
#include "RecordingWindow.h"
#include "support/ScreenSamples.h"

struct TestRig {
    ManualClock clock;
    EmulatedAnalyzer analyzer{clock};
    InProcessUsb usb{&clock};
    RecordingWindow window;
    FormLogic logic{window, usb, clock};
    usb_bus* bus = usb.AddBus("001");
    struct usb_device* analyzerDevice = nullptr;

    // With plugged == false the bus holds no analyzer until PlugIn().
    explicit TestRig(bool plugged = true)
    {
        window.onEntryChanged = [this] { logic.sampling.PreviewEntry(); };
        window.onScrollChanged = [this] { logic.view.Redraw(); };
        if (plugged)
            PlugIn();
    }
    void PlugIn() { analyzerDevice = usb.AddDevice(bus, ANALYZER_VID, ANALYZER_PID, &analyzer); }
    // Presses "连接" and expects it to succeed.
    bool Connect()
    {
        logic.device.Connect();
        return logic.device.Session().Handle() != nullptr;
    }
};

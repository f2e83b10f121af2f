#pragma once
// An emulated analyzer plugged into bus 001 of an in-process USB bus, on a manual clock.
#include "Commands.h"
#include "EmulatedAnalyzer.h"
#include "InProcessUsb.h"

struct AnalyzerOnBus {
    ManualClock clock;
    EmulatedAnalyzer analyzer{clock};
    InProcessUsb usb{&clock};
    usb_bus* bus = usb.AddBus("001");
    struct usb_device* device = usb.AddDevice(bus, ANALYZER_VID, ANALYZER_PID, &analyzer);
};

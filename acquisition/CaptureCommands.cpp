#include "CaptureCommands.h"

CaptureCommands::CaptureCommands(WindowOps& window, DeviceLink& link, CaptureState& state, Clock& clock)
    : window_(window), link_(link), state_(state), clock_(clock)
{
}

void CaptureCommands::Button1Click() {}
void CaptureCommands::Button3Click() {}
void CaptureCommands::Button6Click() {}
void CaptureCommands::Button8Click() {}

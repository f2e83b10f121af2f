#include "SamplingControl.h"

SamplingControl::SamplingControl(WindowOps& window, DeviceLink& link, CaptureState& state, Clock& clock)
    : window_(window), link_(link), state_(state), clock_(clock)
{
}

void SamplingControl::RadioGroup1Click() {}
void SamplingControl::Edit11Change() {}
void SamplingControl::Button4Click() {}

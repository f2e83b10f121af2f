#include "capture/Capture.h"

std::string DefaultChannelName(int channel) { return "D" + std::to_string(channel); }

ChannelNames DefaultChannelNames()
{
    ChannelNames names;
    for (int n = 0; n < CHANNEL_COUNT; ++n)
        names[n] = DefaultChannelName(n + 1);
    return names;
}

double Capture::RealPeriodUs() const
{
    return sampling.timeBase ? ::RealPeriodUs(*sampling.timeBase) : sampling.operatorPeriodUs;
}

#include "Capture.h"

#include "SampleClock.h"

std::string DefaultChannelName(int channel)
{
    // Appended rather than "D" + std::to_string(...), which g++ 12 warns about in optimised builds (-Wrestrict).
    std::string name = "D";
    name += std::to_string(channel);
    return name;
}

ChannelNames DefaultChannelNames()
{
    ChannelNames names;
    for (int n = 0; n < CHANNEL_COUNT; ++n)
        names[n] = DefaultChannelName(n + 1);
    return names;
}

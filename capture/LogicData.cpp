#include "LogicData.h"

#include <algorithm>
#include <utility>

double LogicData::RealPeriodUs() const
{
    if (!sampling)
        return 0;
    return sampling->timeBase ? ::RealPeriodUs(*sampling->timeBase) : sampling->operatorPeriodUs;
}

double LogicData::SampleRateHz() const
{
    const double period = RealPeriodUs();
    return period > 0 ? 1e6 / period : 0;
}

std::vector<std::string> DefaultChannelNameList(int count)
{
    std::vector<std::string> names;
    for (int n = 0; n < count; ++n)
        names.push_back(DefaultChannelName(n + 1));
    return names;
}

ChannelNames FirstChannelNames(const LogicData& data)
{
    ChannelNames names = DefaultChannelNames();
    for (int n = 0; n < CHANNEL_COUNT && n < data.ChannelCount(); ++n)
        if (!data.channelNames[n].empty())
            names[n] = data.channelNames[n];
    return names;
}

LogicData ReadBackData(const SampleArray& samples, const ChannelNames& names, std::optional<SamplingSetting> sampling)
{
    LogicData data;
    data.units.assign(samples.begin(), samples.end());
    data.channelNames.assign(names.begin(), names.end());
    data.sampling = std::move(sampling);
    return data;
}

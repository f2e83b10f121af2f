/*
 * Gives a recording's timing through ClockOf with no operator's period, so a recording without a
 * rate reports 0. It also builds default channel-name lists and wraps a read-back's fixed sample
 * array as LogicData.
 */
#include "LogicData.h"

#include <algorithm>
#include <utility>

#include "SampleClock.h"

double LogicData::RealPeriodUs() const
{
    return ClockOf(sampling, NO_OPERATOR_PERIOD).PeriodUs();
}

double LogicData::SampleRateHz() const
{
    return ClockOf(sampling, NO_OPERATOR_PERIOD).RateHz();
}

std::vector<std::string> DefaultChannelNameList(int count)
{
    std::vector<std::string> names;
    // Names are numbered from 1, and a count of 0 or less gives an empty list.
    for (int n = 0; n < count; ++n)
        names.push_back(DefaultChannelName(n + 1));
    return names;
}

ChannelNames FirstChannelNames(const LogicData& data)
{
    ChannelNames names = DefaultChannelNames();
    // Stops at whichever is fewer: the fixed field count or the data's channels. An empty name
    // keeps its default, so names "a", "", "c" give a, D2, c, then D4 to D8.
    for (int n = 0; n < CHANNEL_COUNT && n < data.ChannelCount(); ++n)
        if (!data.channelNames[n].empty())
            names[n] = data.channelNames[n];
    return names;
}

LogicData ReadBackData(const SampleArray& samples, const ChannelNames& names, std::optional<SamplingSetting> sampling)
{
    LogicData data;
    // unitSize stays 1, so each array byte is one sample.
    data.units.assign(samples.begin(), samples.end());
    data.channelNames.assign(names.begin(), names.end());
    data.sampling = std::move(sampling);
    return data;
}

#include "LogicData.h"

#include <algorithm>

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
    for (int n = 0; n < count; ++n)
        names.push_back(DefaultChannelName(n + 1));
    return names;
}

Capture WindowCapture(const LogicData& data, std::uint64_t start)
{
    Capture capture;
    if (data.sampling)
        capture.sampling = *data.sampling;
    capture.readBackAt = data.readBackAt;
    capture.failedChunks = data.failedChunks;
    for (int n = 0; n < CHANNEL_COUNT && n < data.ChannelCount(); ++n)
        if (!data.channelNames[n].empty())
            capture.channelNames[n] = data.channelNames[n];
    const std::uint64_t total = data.SampleCount();
    const std::uint64_t count = start < total ? std::min<std::uint64_t>(total - start, SAMPLE_COUNT) : 0;
    capture.sampleCount = static_cast<int>(count);
    if (count == 0)
        return capture;
    // Channels 1-8 are the unit's first byte, taken as the file holds it.
    const std::uint8_t* first = data.units.data() + start * data.unitSize;
    for (std::size_t i = 0; i < SAMPLE_COUNT; ++i)
        capture.samples[i] = first[std::min<std::uint64_t>(i, count - 1) * data.unitSize];
    return capture;
}

LogicData LogicDataOf(const Capture& capture)
{
    LogicData data;
    data.unitSize = 1;
    data.units.assign(capture.samples.begin(), capture.samples.begin() + capture.sampleCount);
    data.channelNames.assign(capture.channelNames.begin(), capture.channelNames.end());
    data.sampling = capture.sampling;
    data.readBackAt = capture.readBackAt;
    data.failedChunks = capture.failedChunks;
    return data;
}

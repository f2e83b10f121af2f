#include "ChannelMap.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::optional<int> ChannelIndexByName(const ChannelNames& names, const std::string& name)
{
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        if (names[static_cast<std::size_t>(i)] == name)
            return i;
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        if (SameIgnoringCase(names[static_cast<std::size_t>(i)], name))
            return i;
    return std::nullopt;
}

std::map<std::string, int> DefaultChannelMap(const DecoderInfo& decoder, const ChannelNames& names)
{
    std::map<std::string, int> map;
    for (const DecoderChannel& ch : decoder.channels) {
        std::optional<int> index = ChannelIndexByName(names, ch.id);
        if (!index)
            index = ChannelIndexByName(names, ch.name);
        if (index)
            map[ch.id] = *index;
    }
    return map;
}

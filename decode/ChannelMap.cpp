/*
 * Maps a decoder's channel ids to capture channel indices. DefaultChannelMap ranks every pairing
 * with MatchRank and assigns greedily, best rank first, so each decoder channel and each capture
 * channel is used at most once. CommandLineChannelMap then fills what is left by position.
 * FindChannelsByName carries a saved map over to a capture whose channels may be in another order.
 * FindUnassignedChannels and UnassignedChannelsMessage report the required channels left without a
 * capture channel.
 */
#include "ChannelMap.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// How closely a capture channel's name matches a decoder channel: 5 exactly, 4 in another case,
// 3 without a trailing '#', 2 without a leading 'S', 1 without both; 0 not at all.
int MatchRank(const std::string& name, const DecoderChannel& channel)
{
    const auto matches = [&](const std::string& candidate, bool exact) {
        if (candidate.empty())
            return false;
        if (exact)
            return candidate == channel.id || candidate == channel.name;
        return SameIgnoringCase(candidate, channel.id) || SameIgnoringCase(candidate, channel.name);
    };
    // For a decoder channel "rx": "rx" ranks 5, "RX" ranks 4, "RX#" ranks 3, "SRX" ranks 2 and
    // "SRX#" ranks 1. The S may be in either case, and the rest is compared without regard to case
    // against both the id and the name.
    const bool hash = name.ends_with('#');
    const bool s = name.starts_with('S') || name.starts_with('s');
    const std::string noHash = hash ? name.substr(0, name.size() - 1) : name;
    if (matches(name, true))
        return 5;
    if (matches(name, false))
        return 4;
    if (hash && matches(noHash, false))
        return 3;
    if (s && matches(name.substr(1), false))
        return 2;
    if (hash && s && matches(noHash.substr(1), false))
        return 1;
    return 0;
}

}  // namespace

std::optional<int> ChannelIndexByName(ChannelNameList names, const std::string& name)
{
    // An exact name wins over an earlier one that differs only in case; among case-insensitive
    // matches, the first is taken.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameIgnoringCase(names[i], name))
            return static_cast<int>(i);
    return std::nullopt;
}

ChannelsByName FindChannelsByName(const std::map<std::string, int>& channels, ChannelNameList then, ChannelNameList now)
{
    ChannelsByName found;
    for (const auto& [id, index] : channels) {
        // An index outside the old list is kept as -1 rather than dropped. A name absent from the
        // new capture leaves its id out of the map and is listed in missing.
        if (index < 0 || static_cast<std::size_t>(index) >= then.size()) {
            found.channels[id] = -1;
            continue;
        }
        const std::string& name = then[static_cast<std::size_t>(index)];
        // The exact name only: "d1" in a new capture is not taken for the "D1" decoded before.
        const auto at = std::find(now.begin(), now.end(), name);
        if (at == now.end())
            found.missing.push_back(name);
        else
            found.channels[id] = static_cast<int>(at - now.begin());
    }
    return found;
}

std::map<std::string, int> DefaultChannelMap(const DecoderInfo& decoder, ChannelNameList names)
{
    // Every match, closest first; then in the decoder's and the capture's order.
    std::vector<std::tuple<int, std::size_t, int>> matches;  // -rank, decoder channel, capture channel
    for (std::size_t c = 0; c < decoder.channels.size(); ++c)
        for (std::size_t n = 0; n < names.size(); ++n)
            if (const int rank = MatchRank(names[n], decoder.channels[c]))
                matches.emplace_back(-rank, c, static_cast<int>(n));
    // Sorting the tuples puts higher ranks first, since the rank is negated, then the lower
    // decoder channel, then the lower capture channel.
    std::ranges::sort(matches);
    std::map<std::string, int> map;
    std::vector<bool> used(names.size());
    for (const auto& [rank, c, n] : matches) {
        const std::string& id = decoder.channels[c].id;
        // Greedy assignment: a pair whose decoder channel is already mapped, or whose capture
        // channel is already taken, is skipped, so an earlier, better match is never displaced.
        if (map.contains(id) || used[static_cast<std::size_t>(n)])
            continue;
        map[id] = n;
        used[static_cast<std::size_t>(n)] = true;
    }
    return map;
}

std::map<std::string, int> CommandLineChannelMap(const DecoderInfo& decoder, ChannelNameList names)
{
    std::map<std::string, int> map = DefaultChannelMap(decoder, names);
    std::vector<bool> used(names.size());
    for (const auto& [id, n] : map)
        used[static_cast<std::size_t>(n)] = true;
    // A decoder channel still unmapped takes the capture channel at its own position if nothing
    // took it. With no name matching, decoder channel 0 takes capture channel 0 and channel 1
    // takes capture channel 1; a position already taken by a name match leaves that decoder
    // channel unmapped.
    for (std::size_t c = 0; c < decoder.channels.size() && c < names.size(); ++c) {
        const std::string& id = decoder.channels[c].id;
        if (map.contains(id) || used[c])
            continue;
        map[id] = static_cast<int>(c);
        used[c] = true;
    }
    return map;
}

UnassignedChannels FindUnassignedChannels(const DecoderInfo& decoder, const std::map<std::string, int>& channels)
{
    const auto assigned = [&](const DecoderChannel& c) {
        const auto it = channels.find(c.id);
        return it != channels.end() && it->second >= 0;
    };
    UnassignedChannels missing;
    for (const DecoderChannel& c : decoder.channels)
        if (c.required && !assigned(c))
            missing.channels.push_back(c);
    // For a decoder whose channels are all optional, nothing is reported while any one of them is
    // mapped; with none mapped, every channel is listed as a choice.
    const bool allOptional = std::ranges::none_of(decoder.channels, &DecoderChannel::required);
    if (allOptional && !decoder.channels.empty() && std::ranges::none_of(decoder.channels, assigned)) {
        missing.channels = decoder.channels;
        missing.anyOneWouldDo = true;
    }
    return missing;
}

std::string UnassignedChannelsMessage(const DecoderInfo& decoder, const UnassignedChannels& missing)
{
    if (missing.Empty())
        return {};
    std::string list;
    for (const DecoderChannel& c : missing.channels)
        list += (list.empty() ? "'" : ", '") + c.id + "' (" + c.name + ")";
    const std::string who = "protocol decoder '" + decoder.id + "'";
    if (missing.anyOneWouldDo)
        return who + " needs one of its channels " + list + " mapped; none is";
    if (missing.channels.size() == 1)
        return who + " needs its channel " + list + ", which is not mapped";
    return who + " needs its channels " + list + ", which are not mapped";
}

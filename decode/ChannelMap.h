#pragma once
// Which channel of the capture feeds which input of a decoder: found by name, and checked before
// a run.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Capture.h"
#include "DecoderCatalog.h"

// The names of a capture's channels, channel 0 first: the window's eight, or a file's 1..64.
using ChannelNameList = std::span<const std::string>;

// The capture channel with this name: an exact match first, then one that differs only in case.
std::optional<int> ChannelIndexByName(ChannelNameList names, const std::string& name);

// Each decoder channel whose id or name a capture channel carries, case-insensitive, ignoring a
// trailing '#' and a leading 'S' where that makes the match ("SCL" feeds `scl`, "CS#" `cs`,
// "SCLK" `clk`). A closer match goes first (exact, then in another case, then without '#', then
// without 'S'), and each capture channel feeds one decoder channel at most. Channels without such
// a capture channel stay unmapped.
std::map<std::string, int> DefaultChannelMap(const DecoderInfo& decoder, ChannelNameList names);

// The map a command line's decoder gets when its -P maps no channel: by name as above, then, as
// sigrok-cli assigns channels by their order, each decoder channel still unmapped takes the capture
// channel at its own place in the decoder's list, when there is one that feeds no other.
std::map<std::string, int> CommandLineChannelMap(const DecoderInfo& decoder, ChannelNameList names);

// A decoder's channels, chosen among the capture channels named `then`, found again by name among
// those named `now` (a new capture): each with its index in `now`, or, for a name `now` lacks, in
// `missing`. Never by position: a capture whose channels are named otherwise is not decoded as if
// they were the same. An unassigned channel (index < 0) stays unassigned.
struct ChannelsByName {
    std::map<std::string, int> channels;
    std::vector<std::string> missing;
};
ChannelsByName FindChannelsByName(const std::map<std::string, int>& channels, ChannelNameList then, ChannelNameList now);

// The channels a set-up of the bottom decoder leaves unassigned that keep it from running: its
// required ones, or, when all of its channels are optional and none is assigned, all of them (one
// of them would do). A channel mapped to no capture channel (index < 0) is unassigned.
struct UnassignedChannels {
    std::vector<DecoderChannel> channels;
    bool anyOneWouldDo = false;

    bool Empty() const { return channels.empty(); }
};
UnassignedChannels FindUnassignedChannels(const DecoderInfo& decoder, const std::map<std::string, int>& channels);
// One line that names them: "protocol decoder 'i2c' needs its channel 'sda' (SDA), which is not
// mapped". Empty when none are missing.
std::string UnassignedChannelsMessage(const DecoderInfo& decoder, const UnassignedChannels& missing);

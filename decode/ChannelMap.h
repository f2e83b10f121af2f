#pragma once
// Which channel of the capture feeds which input of a decoder, found by name.
#include <map>
#include <optional>
#include <string>

#include "Capture.h"
#include "DecoderCatalog.h"

// The capture channel with this name: an exact match first, then one that differs only in case.
std::optional<int> ChannelIndexByName(const ChannelNames& names, const std::string& name);

// Each decoder channel whose id or name a capture channel carries ("SCL" feeds `scl`),
// case-insensitive; channels without such a capture channel stay unmapped.
std::map<std::string, int> DefaultChannelMap(const DecoderInfo& decoder, const ChannelNames& names);

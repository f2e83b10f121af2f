#pragma once
// The decoder stack as sigrok-cli's -P takes it: "uart:baudrate=9600:rx=RX,midi" — decoders
// bottom first, separated by commas; each with options and channels as KEY=VALUE after colons,
// a channel's value being the name of a capture channel.
#include <optional>
#include <string>
#include <vector>

#include "Capture.h"
#include "ChannelMap.h"
#include "DecodeTypes.h"
#include "DecoderCatalog.h"
#include "Outcome.h"

// Failed when the text was not understood.
struct ParsedStack : Outcome {
    ParsedStack() = default;
    std::vector<DecoderSetup> stack;
};

// Looks each decoder up (it must be installed) to tell its options from its channels. When the
// text maps no channel at all, the bottom decoder's channels are mapped by name (DefaultChannelMap).
ParsedStack ParseDecoderStack(const std::string& text, ChannelNameList names, const DecoderLookup& find);
// The same with the programs' catalog (FindDecoder).
inline ParsedStack ParseDecoderStack(const std::string& text, ChannelNameList names)
{
    return ParseDecoderStack(text, names, FindDecoder);
}

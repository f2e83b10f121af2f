/*
 * Turns sigrok-cli's -P text into decoder setups. Each comma-separated decoder is looked up, and
 * each KEY=VALUE after it becomes either a channel, resolved by name to a capture channel index,
 * or an option, kept as typed. The first problem ends the parse with a message, and the setups
 * parsed before it are left in the stack.
 */
#include "DecoderStack.h"

#include <algorithm>

#include "ChannelMap.h"
#include "DecoderCatalog.h"
#include "SplitFields.h"

namespace {

bool HasChannel(const DecoderInfo& info, const std::string& id)
{
    return std::ranges::any_of(info.channels, [&](const DecoderChannel& c) { return c.id == id; });
}

bool HasOption(const DecoderInfo& info, const std::string& id)
{
    return std::ranges::any_of(info.options, [&](const DecoderOption& o) { return o.id == id; });
}

}  // namespace

ParsedStack ParseDecoderStack(const std::string& text, ChannelNameList names, const DecoderLookup& find)
{
    ParsedStack parsed;
    bool anyChannel = false;
    for (const std::string& decoderText : SplitFields(text, ',')) {
        const std::vector<std::string> fields = SplitFields(decoderText, ':');
        // An empty decoder name ends the parse before any lookup.
        if (fields.empty() || fields[0].empty()) {
            parsed.error = "a protocol decoder is missing in '" + text + "'";
            return parsed;
        }
        const FoundDecoder found = find(fields[0]);
        if (!found.Ok()) {
            parsed.error = found.error;
            return parsed;
        }
        const DecoderInfo* info = found.info;
        DecoderSetup setup{fields[0], {}, {}};
        for (std::size_t f = 1; f < fields.size(); ++f) {
            const std::size_t eq = fields[f].find('=');
            // eq == 0 rejects "=9600". The value may be empty ("baudrate="), and it may itself
            // hold '=', since only the first '=' splits.
            if (eq == std::string::npos || eq == 0) {
                parsed.error = "'" + fields[f] + "' of protocol decoder '" + setup.id + "' is no KEY=VALUE";
                return parsed;
            }
            const std::string key = fields[f].substr(0, eq);
            const std::string value = fields[f].substr(eq + 1);
            // Channel ids are checked before option ids, so a key that names both is taken as a
            // channel.
            if (HasChannel(*info, key)) {
                const std::optional<int> index = ChannelIndexByName(names, value);
                if (!index) {
                    parsed.error = "the capture has no channel named '" + value + "' (for channel '" + key +
                                   "' of protocol decoder '" + setup.id + "')";
                    return parsed;
                }
                // A repeated key overwrites the earlier one: "rx=A:rx=B" maps rx to B. Options
                // behave the same way.
                setup.channels[key] = *index;
                anyChannel = true;
            } else if (HasOption(*info, key)) {
                setup.options[key] = value;
            } else {
                parsed.error = "protocol decoder '" + setup.id + "' has no option or channel '" + key + "'";
                return parsed;
            }
        }
        parsed.stack.push_back(std::move(setup));
    }
    if (parsed.stack.empty()) {
        parsed.error = "no protocol decoder was given";
        return parsed;
    }
    // Only when no decoder mapped any channel: the bottom decoder's description is looked up again
    // and its channels are mapped from the capture's names.
    if (!anyChannel)
        parsed.stack[0].channels = CommandLineChannelMap(*find(parsed.stack[0].id).info, names);
    return parsed;
}

/*
 * Parses comma-separated CHANNEL=CONDITION items, in order, into a SamplePattern. Each channel is
 * looked up by its exact name among the capture's channel names. The first bad item stops the
 * parse with a one-line error; the pattern then keeps the items taken before it.
 */
#include "PatternText.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The match is exact and case-sensitive: "x" and "X" both mean either, but "Low" or "RISE" match
// nothing and give nullopt.
std::optional<PinCondition> ConditionNamed(std::string_view word)
{
    static const std::pair<std::string_view, PinCondition> NAMES[] = {
        {"0", PinCondition::Low},        {"low", PinCondition::Low},      {"1", PinCondition::High},
        {"high", PinCondition::High},    {"x", PinCondition::Any},        {"X", PinCondition::Any},
        {"rise", PinCondition::Rising},  {"↑", PinCondition::Rising},     {"fall", PinCondition::Falling},
        {"↓", PinCondition::Falling},
    };
    for (const auto& [name, condition] : NAMES)
        if (word == name)
            return condition;
    return std::nullopt;
}

bool IsEdge(PinCondition c) { return c == PinCondition::Rising || c == PinCondition::Falling; }

}  // namespace

ParsedPattern ParsePatternText(std::string_view text, const std::vector<std::string>& channelNames)
{
    ParsedPattern parsed;
    // The comma operator sets the error and then returns the whole result.
    if (text.empty())
        return parsed.error = "the pattern is empty: give it as CHANNEL=0|1|x|rise|fall,...", parsed;
    std::vector<bool> named(channelNames.size(), false);
    std::string_view rest = text;
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t equals = item.find('=');
        // Nothing is trimmed, so " D1=1" looks up " D1". A trailing comma, as in "D1=1,", leaves
        // an empty last item, which fails here.
        if (equals == std::string_view::npos || equals == 0)
            return parsed.error = "the pattern's item '" + std::string(item) + "' is not CHANNEL=CONDITION", parsed;
        const std::string name(item.substr(0, equals));
        // When the capture gives two channels the same name, the first of them is taken.
        const auto found = std::find(channelNames.begin(), channelNames.end(), name);
        if (found == channelNames.end())
            return parsed.error = "the pattern names a channel the capture does not have: '" + name + "'", parsed;
        const auto channel = static_cast<std::size_t>(found - channelNames.begin());
        // A named channel at or past MAX_LOGIC_CHANNELS has no pin in the pattern.
        if (channel >= parsed.pattern.pins.size())
            return parsed.error = "the pattern's channel '" + name + "' lies beyond the searchable channels", parsed;
        if (named[channel])
            return parsed.error = "the pattern names '" + name + "' twice", parsed;
        named[channel] = true;
        const std::optional<PinCondition> condition = ConditionNamed(item.substr(equals + 1));
        if (!condition)
            return parsed.error = "the condition of '" + name + "' is not 0, 1, x, rise or fall: '" +
                                  std::string(item.substr(equals + 1)) + "'",
                   parsed;
        // A channel can't be named twice, so an edge already in the pattern lies on another
        // channel. For example, "D1=rise,D2=fall" fails at D2.
        if (IsEdge(*condition) && parsed.pattern.EdgeChannel() >= 0)
            return parsed.error = "the pattern has more than one edge: one channel may rise or fall", parsed;
        parsed.pattern.pins[channel] = *condition;
        if (comma == std::string_view::npos)
            return parsed;
        rest.remove_prefix(comma + 1);
    }
}

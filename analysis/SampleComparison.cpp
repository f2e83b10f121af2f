#include "SampleComparison.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct Span {
    double begin = 0;  // in golden samples
    double end = 0;
};

// A sample of the other recording in golden samples, and back.
double ToGolden(const ComparisonFrame& f, double sample)
{
    return (sample - static_cast<double>(f.foundAnchor)) * f.scale + static_cast<double>(f.goldenAnchor);
}
double ToFound(const ComparisonFrame& f, double golden)
{
    return (golden - static_cast<double>(f.goldenAnchor)) / f.scale + static_cast<double>(f.foundAnchor);
}

std::uint64_t SampleAt(double t, std::uint64_t count)
{
    if (count == 0 || t <= 0)
        return 0;
    return std::min(static_cast<std::uint64_t>(std::llround(t)), count - 1);
}

std::vector<double> EdgesWithin(const std::vector<std::uint64_t>& edges, const Span& span,
                                const std::function<double(std::uint64_t)>& toGolden)
{
    std::vector<double> kept;
    for (std::uint64_t e : edges) {
        const double t = toGolden(e);
        if (t > span.begin && t < span.end)
            kept.push_back(t);
    }
    return kept;
}

// Where a channel first differs: the time, and for a moved edge where each recording has it.
struct ChannelDifference {
    double at = 0;
    SampleDifference::Kind kind = SampleDifference::Kind::Moved;
    double goldenEdge = 0, foundEdge = 0;
};

std::optional<ChannelDifference> FirstOnChannel(const LogicData& golden, const LogicData& found,
                                                                        const ComparedChannel& c,
                                                                        const ComparisonFrame& f, const Span& span)
{
    using Kind = SampleDifference::Kind;
    if (golden.Level(SampleAt(span.begin, golden.SampleCount()), c.golden) !=
        found.Level(SampleAt(ToFound(f, span.begin), found.SampleCount()), c.found))
        return ChannelDifference{span.begin, Kind::Level};
    const std::vector<double> g = EdgesWithin(ChannelEdges(golden, c.golden), span, [](std::uint64_t e) { return double(e); });
    const std::vector<double> n =
        EdgesWithin(ChannelEdges(found, c.found), span, [&f](std::uint64_t e) { return ToGolden(f, double(e)); });
    const std::size_t paired = std::min(g.size(), n.size());
    for (std::size_t i = 0; i < paired; ++i)
        if (std::abs(g[i] - n[i]) > f.tolerance + 1e-9)
            return ChannelDifference{std::min(g[i], n[i]), Kind::Moved, g[i], n[i]};
    if (g.size() > paired)
        return ChannelDifference{g[paired], Kind::Missing};
    if (n.size() > paired)
        return ChannelDifference{n[paired], Kind::Extra};
    return std::nullopt;
}

}  // namespace

std::vector<std::uint64_t> ChannelEdges(const LogicData& data, int channel)
{
    std::vector<std::uint64_t> edges;
    const std::uint64_t count = data.SampleCount();
    for (std::uint64_t i = 1; i < count; ++i)
        if (data.Level(i, channel) != data.Level(i - 1, channel))
            edges.push_back(i);
    return edges;
}

std::optional<SampleDifference> FirstDifference(const LogicData& golden, const LogicData& found,
                                                const std::vector<ComparedChannel>& channels,
                                                const ComparisonFrame& frame)
{
    const Span span{std::max(0.0, ToGolden(frame, 0)),
                    std::min(static_cast<double>(golden.SampleCount()), ToGolden(frame, double(found.SampleCount())))};
    if (!(span.end > span.begin))
        return std::nullopt;
    std::optional<ChannelDifference> first;
    const ComparedChannel* where = nullptr;
    for (const ComparedChannel& c : channels)
        if (const auto d = FirstOnChannel(golden, found, c, frame, span); d && (!first || d->at < first->at)) {
            first = d;
            where = &c;
        }
    if (!first)
        return std::nullopt;
    SampleDifference d;
    d.channel = where->name;
    d.kind = first->kind;
    // The levels where the channels part; a moved edge is told where each recording has it.
    d.expected = golden.Level(SampleAt(first->at, golden.SampleCount()), where->golden);
    d.found = found.Level(SampleAt(ToFound(frame, first->at), found.SampleCount()), where->found);
    const bool moved = d.kind == SampleDifference::Kind::Moved;
    d.goldenSample = SampleAt(moved ? first->goldenEdge : first->at, golden.SampleCount());
    d.foundSample = SampleAt(ToFound(frame, moved ? first->foundEdge : first->at), found.SampleCount());
    return d;
}

const char* DifferenceKindText(SampleDifference::Kind kind)
{
    switch (kind) {
    case SampleDifference::Kind::Level:
        return "the level differs";
    case SampleDifference::Kind::Moved:
        return "the edge moved";
    case SampleDifference::Kind::Missing:
        return "an edge is missing";
    case SampleDifference::Kind::Extra:
        return "an extra edge";
    }
    return "";
}

/*
 * Reduces streamed sample units to traces, and compares two traces. EdgeTracer keeps each
 * channel's first level and the sample indexes where it changes. It skips runs that equal the
 * previous sample, and previous_ carries over between calls, so units must arrive in sample order.
 * FirstDifference maps the other recording into golden samples through the ComparisonFrame and
 * keeps only the span both cover. It checks each channel's starting level, then pairs its edges in
 * order, and the earliest difference over all channels wins.
 */
#include "SampleComparison.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

struct Span {
    double begin = 0;  // in golden samples
    double end = 0;
};

// A sample of the other recording in golden samples, and back.
double ToGolden(const ComparisonFrame& f, double sample)
{
    // Worked example: with scale 2, foundAnchor 10 and goldenAnchor 100, found sample 15 maps to
    // (15 − 10) × 2 + 100 = 110. ToFound is the exact inverse.
    return (sample - static_cast<double>(f.foundAnchor)) * f.scale + static_cast<double>(f.goldenAnchor);
}
double ToFound(const ComparisonFrame& f, double golden)
{
    return (golden - static_cast<double>(f.goldenAnchor)) / f.scale + static_cast<double>(f.foundAnchor);
}

std::uint64_t SampleAt(double t, std::uint64_t count)
{
    // The time is rounded to the nearest sample and clamped to 0 .. count-1, so 4.5 gives 5, and
    // negative times or an empty recording give 0.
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
        // Both ends are exclusive, so an edge lying exactly on span.begin is left to the
        // starting-level check.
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

std::optional<ChannelDifference> FirstOnChannel(const RecordingTrace& golden, const RecordingTrace& found,
                                                                        const ComparedChannel& c,
                                                                        const ComparisonFrame& f, const Span& span)
{
    using Kind = SampleDifference::Kind;
    const ChannelTrace& gc = golden.channels[static_cast<std::size_t>(c.golden)];
    const ChannelTrace& fc = found.channels[static_cast<std::size_t>(c.found)];
    // The levels where the span begins are compared first; if they differ, the difference is
    // reported at span.begin without looking at edges.
    if (gc.LevelAt(SampleAt(span.begin, golden.samples)) != fc.LevelAt(SampleAt(ToFound(f, span.begin), found.samples)))
        return ChannelDifference{span.begin, Kind::Level};
    const std::vector<double> g = EdgesWithin(gc.edges, span, [](std::uint64_t e) { return double(e); });
    const std::vector<double> n = EdgesWithin(fc.edges, span, [&f](std::uint64_t e) { return ToGolden(f, double(e)); });
    const std::size_t paired = std::min(g.size(), n.size());
    // Edges pair by position, so one lost early edge shifts every later pair. With golden edges
    // 10, 20, 30, found edges 20, 30 and tolerance 2, the first pair (10, 20) gives Moved at 10.
    // The 1e-9 lets a gap of exactly the tolerance pass despite rounding.
    for (std::size_t i = 0; i < paired; ++i)
        if (std::abs(g[i] - n[i]) > f.tolerance + 1e-9)
            return ChannelDifference{std::min(g[i], n[i]), Kind::Moved, g[i], n[i]};
    // Unpaired golden edges mean the other recording lacks one; unpaired found edges mean it has
    // one too many.
    if (g.size() > paired)
        return ChannelDifference{g[paired], Kind::Missing};
    if (n.size() > paired)
        return ChannelDifference{n[paired], Kind::Extra};
    return std::nullopt;
}

}  // namespace

bool ChannelTrace::LevelAt(std::uint64_t sample) const
{
    // upper_bound counts the edges at or before the sample; an odd count flips the first level.
    // With first false and edges {5, 9}, sample 7 is high and sample 9 is low.
    const auto changes = std::upper_bound(edges.begin(), edges.end(), sample) - edges.begin();
    return first != (changes % 2 == 1);
}

EdgeTracer::EdgeTracer(const LogicData& shape, std::optional<SamplePattern> pattern)
    : unitSize_(shape.unitSize), pattern_(pattern)
{
    trace_.channels.resize(shape.channelNames.size());
}

void EdgeTracer::Units(std::span<const std::uint8_t> units)
{
    // Only whole units are walked.
    const std::size_t end = units.size() / unitSize_ * unitSize_;
    std::size_t at = 0;
    while (at < end) {
        // A sample like the one before has no edge, and holds the pattern only if that one did
        // (as in Repeats): a long file is mostly such runs, passed over at the speed of a compare.
        if (!previous_.empty()) {
            // SameAsPrevious counts bytes, so the sample count grows by that many bytes divided by
            // the unit size.
            const std::size_t same = SameAsPrevious(units.subspan(at, end - at));
            trace_.samples += same / unitSize_;
            at += same;
            // Otherwise `at` now points at a unit that differs from the previous sample, which
            // Sample must record.
            if (at == end)
                break;
        }
        Sample(units.data() + at);
        at += unitSize_;
    }
}

std::size_t EdgeTracer::SameAsPrevious(std::span<const std::uint8_t> units) const
{
    std::size_t at = 0;
    if (unitSize_ == 1) {
        // Eight samples at a time against the previous one repeated.
        const std::uint64_t repeated = 0x0101010101010101ULL * previous_[0];
        for (std::uint64_t word; at + 8 <= units.size(); at += 8) {
            std::memcpy(&word, units.data() + at, 8);
            if (word != repeated)
                break;
        }
        while (at < units.size() && units[at] == previous_[0])
            ++at;
        return at;
    }
    while (at < units.size() && std::memcmp(units.data() + at, previous_.data(), unitSize_) == 0)
        at += unitSize_;
    return at;
}

void EdgeTracer::Repeats(std::span<const std::uint8_t> unit, std::uint64_t count)
{
    // With no sample at all, neither the trace nor previous_ changes.
    if (count == 0)
        return;
    // Only the first of them may change a level; the rest hold the pattern only where it has no
    // edge, and then the first does already.
    Sample(unit.data());
    trace_.samples += count - 1;
}

void EdgeTracer::Sample(const std::uint8_t* unit)
{
    // The sample counter is post-incremented, so i is this sample's index.
    const std::uint64_t i = trace_.samples++;
    const bool hasPrevious = !previous_.empty();
    for (std::size_t c = 0; c < trace_.channels.size(); ++c) {
        const bool now = Level(unit, static_cast<int>(c));
        if (!hasPrevious)
            trace_.channels[c].first = now;
        else if (now != Level(previous_.data(), static_cast<int>(c)))
            trace_.channels[c].edges.push_back(i);
    }
    // Only the first sample that holds the pattern is kept; the first sample is checked with no
    // sample before it.
    if (pattern_ && !trace_.patternAt &&
        PatternHoldsAt(*pattern_, unit, hasPrevious ? previous_.data() : nullptr, static_cast<int>(trace_.channels.size())))
        trace_.patternAt = i;
    // Kept across calls so the next call's first unit is compared with this one.
    previous_.assign(unit, unit + unitSize_);
}

std::optional<std::uint64_t> FirstEdge(const RecordingTrace& trace, const std::vector<int>& channels)
{
    std::optional<std::uint64_t> first;
    for (int c : channels)
        if (const auto& edges = trace.channels[static_cast<std::size_t>(c)].edges; !edges.empty())
            first = std::min(first.value_or(edges.front()), edges.front());
    return first;
}

std::optional<SampleDifference> FirstDifference(const RecordingTrace& golden, const RecordingTrace& found,
                                                const std::vector<ComparedChannel>& channels,
                                                const ComparisonFrame& frame)
{
    // Worked example: with scale 1, goldenAnchor 100, foundAnchor 40, 500 found samples and 1000
    // golden ones, the span is max(0, 60) .. min(1000, 560) = 60 .. 560.
    const Span span{std::max(0.0, ToGolden(frame, 0)),
                    std::min(static_cast<double>(golden.samples), ToGolden(frame, double(found.samples)))};
    // The negated comparison also rejects a NaN bound.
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
    d.expected = golden.channels[static_cast<std::size_t>(where->golden)].LevelAt(SampleAt(first->at, golden.samples));
    d.found = found.channels[static_cast<std::size_t>(where->found)].LevelAt(SampleAt(ToFound(frame, first->at), found.samples));
    const bool moved = d.kind == SampleDifference::Kind::Moved;
    // For a moved edge, each recording reports its own edge's sample; for the other kinds, both
    // report the same moment mapped into each.
    d.goldenSample = SampleAt(moved ? first->goldenEdge : first->at, golden.samples);
    d.foundSample = SampleAt(ToFound(frame, moved ? first->foundEdge : first->at), found.samples);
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
    // Reached only for a value outside the four kinds.
    return "";
}

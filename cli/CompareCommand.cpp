/*
 * Compares two captures. RunCompare checks every option before any file is read, then reads the
 * golden and new files through Read, which turns each stream into the edges of a RecordingTrace
 * and also keeps the raw units when decoders are asked for. It then pairs channels by name, builds
 * one ComparisonFrame (scale, tolerance and anchors in golden samples) and either diffs the two
 * sides' decoded annotations or asks FirstDifference for the first edge that differs. The summary
 * decides the result: it is empty only when the sides are alike, and it feeds the text output, the
 * JSON and the JUnit case.
 */
#include "CompareCommand.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <span>
#include <sstream>

#include "AnnotationDiff.h"
#include "DecodeRun.h"
#include "DecoderCatalog.h"
#include "FileChecks.h"
#include "JsonObject.h"
#include "JunitReport.h"
#include "MemoryBudget.h"
#include "PatternSearch.h"
#include "PatternText.h"
#include "SampleComparison.h"
#include "SamplingArgument.h"

namespace {

// One side of the comparison: its name as typed, its shape (and its samples, when held) and its
// edges.
struct Side {
    std::string path;
    std::string name;  // "standard input" for -
    // Filled by the shape callback. Its units grow only under Samples::Held.
    LogicData data;
    RecordingTrace trace;
};

// Streamed keeps only the edges. Held also copies every unit into side.data.units, because the
// decoders need the samples.
enum class Samples { Streamed, Held };

// The text after "pattern:" of --align, when it asks for a pattern.
std::optional<std::string> AlignPattern(const CliOptions& o)
{
    constexpr std::string_view PREFIX = "pattern:";
    if (!o.align || !o.align->starts_with(PREFIX))
        return std::nullopt;
    return o.align->substr(PREFIX.size());
}

// Reads a capture file, or standard input as decode - reads it (a session, a VCD or raw samples
// told by their first bytes), into its edges as it streams past; with Samples::Held its samples
// are kept too (for the decoders), within the memory free for samples. nullopt after saying why.
std::optional<Side> Read(CliContext& cli, const std::string& path, Samples samples)
{
    Side side{path, path == STDIN_NAME ? std::string("standard input") : path, {}, {}};
    const bool fromInput = path == STDIN_NAME;
    if (!fromInput) {
        if (const auto problem = InputFileProblem(path)) {
            cli.console.Error(*problem);
            return std::nullopt;
        }
    } else if (::isatty(cli.env.input) == 1) {
        cli.console.Error("standard input is a terminal: give it a capture, as in capture -o - | tavrel-cli compare GOLDEN -");
        return std::nullopt;
    }
    // A zero budget is never checked: with Streamed, hold returns true before comparing against
    // it.
    const std::uint64_t budget = samples == Samples::Held ? MemoryForSamples() : 0;
    std::string refusal;
    bool usage = false;
    std::optional<EdgeTracer> tracer;
    // Checks the budget before inserting anything. For example, with a budget of 1000 and 900
    // units held, a repeat of 50 units 3 times asks for 150 more; 1050 > 1000, so it returns false
    // with the refusal set.
    auto hold = [&](std::span<const std::uint8_t> units, std::uint64_t times) {
        if (samples != Samples::Held)
            return true;
        const std::uint64_t more = units.size() * times;
        if (side.data.units.size() + more > budget)
            return refusal = MemoryRefusal(side.data.units.size() + more, budget), false;
        for (std::uint64_t i = 0; i < times; ++i)
            side.data.units.insert(side.data.units.end(), units.begin(), units.end());
        return true;
    };
    LogicStreamCallbacks to;
    // The pattern is read against this side's own channel names, so each file resolves CHANNEL=...
    // by its own naming. A bad pattern sets usage, so it is reported as a usage error, not as
    // "cannot read".
    to.shape = [&](const LogicData& shape, std::uint64_t) {
        side.data = shape;
        std::optional<SamplePattern> pattern;
        if (const auto text = AlignPattern(cli.options)) {
            const ParsedPattern parsed = ParsePatternText(*text, shape.channelNames);
            if (!parsed.Ok())
                return refusal = side.name + ": " + parsed.error, usage = true, false;
            pattern = parsed.pattern;
        }
        // The tracer exists only once a shape has arrived. The units and repeats callbacks
        // dereference it, so they rely on the shape coming first.
        tracer.emplace(shape, pattern);
        return true;
    };
    // The tracer sees every unit, held or not. The comma expression returns hold's verdict.
    to.units = [&](std::span<const std::uint8_t> units) { return tracer->Units(units), hold(units, 1); };
    // A run of count copies of one unit: traced as a run, and held as count copies.
    to.repeats = [&](std::span<const std::uint8_t> unit, std::uint64_t count) {
        return tracer->Repeats(unit, count), hold(unit, count);
    };
    CaptureFormat format = CaptureFormat::SigrokSession;
    const LogicOpenResult read = fromInput ? StreamLogicDataFrom(cli.env.input, to, format) : StreamLogicData(path, to);
    // Checked before the warnings, so a bad --align pattern ends the command with the usage text
    // alone.
    if (usage) {
        cli.Usage(refusal);
        return std::nullopt;
    }
    for (const FileWarning& w : read.warnings)
        cli.console.Note(side.name + ": " + w.Text());
    // The reason given is chosen in this order: the budget or pattern refusal, then the reader's
    // error, then a stream that never gave a shape.
    if (!refusal.empty() || !read.Ok() || !tracer) {
        const std::string why = !refusal.empty() ? refusal : !read.Ok() ? read.error : std::string("no capture arrived");
        cli.console.Error("cannot read " + side.name + ": " + why);
        return std::nullopt;
    }
    // Taken only after the whole stream has passed, so the trace holds every edge.
    side.trace = tracer->Trace();
    return side;
}

// Splits on commas with getline. "a,,b" gives "a", "" and "b". A trailing comma adds no empty
// item, and an empty text gives no items at all.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        items.push_back(item);
    return items;
}

// Returns the first channel with that name, or -1 when none has it.
int IndexOf(const LogicData& data, const std::string& name)
{
    for (int i = 0; i < data.ChannelCount(); ++i)
        if (data.channelNames[static_cast<std::size_t>(i)] == name)
            return i;
    return -1;
}

// The tolerance as typed: samples ("2") or a time ("1us", "500ns", "0.1ms", "1s").
struct Tolerance {
    double value = 0;
    bool seconds = false;
};
std::optional<Tolerance> ParseTolerance(const std::string& text)
{
    // The order matters: "ns", "us" and "ms" also end with "s". If "s" came first, "1ms" would
    // lose only the "s", and "1m" would then fail from_chars.
    static const std::pair<const char*, double> UNITS[] = {{"ns", 1e-9}, {"us", 1e-6}, {"ms", 1e-3}, {"s", 1}};
    std::string number = text;
    std::optional<double> unit;
    for (const auto& [suffix, factor] : UNITS)
        if (number.ends_with(suffix)) {
            number.resize(number.size() - std::string_view(suffix).size());
            unit = factor;
            break;
        }
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, value);
    // from_chars must use the whole number. "1.5x", "us" (empty once the suffix is cut), "-1" and
    // "inf" are all refused. "1us" gives a value of 1e-6 with seconds set, while "2" gives 2
    // samples.
    if (number.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return Tolerance{unit ? value * *unit : value, unit.has_value()};
}

// "sample 120 (12 us)", or "sample 120" without a rate.
std::string WhereText(std::uint64_t sample, const LogicData& data)
{
    // With a period of 0.1 us, sample 120 reads "sample 120 (12 us)".
    std::string text = "sample " + std::to_string(sample);
    if (data.sampling)
        text += " (" + NumberText(static_cast<double>(sample) * data.RealPeriodUs()) + " us)";
    return text;
}

struct Comparison {
    std::string summary;                 // one line: what differs first; empty when alike
    std::vector<std::string> listing;    // the decoded comparison's lines
    // Everything --json prints, built up as the comparison runs.
    JsonObject json;
};

// The sample of each side where the comparison starts; `missing` names a side without it.
struct Anchors {
    // Both anchors stay at 0 without --align, so both sides start at their first sample.
    std::uint64_t golden = 0, found = 0;
    std::string missing;
};
Anchors Align(const CliOptions& o, const Side& g, const Side& f, const std::vector<ComparedChannel>& channels)
{
    Anchors a;
    // Starting at 0 means that without --align neither side can be missing.
    std::optional<std::uint64_t> ga = 0, fa = 0;
    if (o.align == "first-edge") {
        std::vector<int> gc, fc;
        for (const ComparedChannel& c : channels)
            gc.push_back(c.golden), fc.push_back(c.found);
        // Each side is searched on its own channel indexes, since the same name can sit at
        // different indexes in the two files.
        ga = FirstEdge(g.trace, gc), fa = FirstEdge(f.trace, fc);
    } else if (AlignPattern(o)) {
        ga = g.trace.patternAt, fa = f.trace.patternAt;
    }
    if (!ga || !fa)
        a.missing = !ga ? g.name : f.name;
    a.golden = ga.value_or(0), a.found = fa.value_or(0);
    return a;
}

// The decoders' annotations of one side, times in golden samples; nullopt after saying why not.
std::optional<std::vector<DecodedLine>> Decoded(CliContext& cli, const Side& side, const std::function<double(std::uint64_t)>& toGolden)
{
    // Each line keeps the decoder's own start sample and that sample mapped onto golden samples by
    // toGolden.
    std::vector<DecodedLine> lines;
    DecodeControl control;
    control.cancel = cli.env.interrupted;
    // 1 << 20 = 1048576 samples per chunk.
    control.chunkSamples = std::uint64_t{1} << 20;
    control.annotation = [&](Annotation&& a) {
        std::string row = a.instance;
        // The row id is appended only for a known decoder whose row index lies inside its rows.
        // Otherwise the line is labelled by the instance alone.
        if (const DecoderInfo* info = FindDecoder(a.decoder).info; info != nullptr && a.row >= 0 &&
                                                               static_cast<std::size_t>(a.row) < info->rows.size())
            row += "." + info->rows[static_cast<std::size_t>(a.row)].id;
        lines.push_back({toGolden(a.start), a.start, std::move(row), a.texts.empty() ? std::string() : a.texts.front()});
        // Returning true lets the decoders go on. Only the first text of each annotation is kept.
        return true;
    };
    // The stack is built with this side's channel names, so -P maps decoder channels by each
    // file's own naming.
    const StackText stack{cli.options.decoders.value_or(""), cli.options.annotations.value_or(""), side.data.channelNames};
    const DecodeResult r = RunDecoders(side.data, stack, control);
    if (r.cancelled) {
        cli.console.Error("interrupted");
        return std::nullopt;
    }
    if (!r.Ok()) {
        cli.console.Error(side.name + ": " + r.error);
        return std::nullopt;
    }
    return lines;
}

}  // namespace

// Returns EXIT_DONE when alike and EXIT_DIFFERENT when not. Usage and read failures return early.
int RunCompare(CliContext& cli)
{
    const CliOptions& o = cli.options;
    const auto started = std::chrono::steady_clock::now();
    if (o.positional.size() != 2)
        return cli.Usage("compare needs two files: GOLDEN NEW (- for standard input)");
    if (o.positional[0] == STDIN_NAME && o.positional[1] == STDIN_NAME)
        return cli.Usage("only one of the files may be standard input (-)");
    if (o.annotations && !o.decoders)
        return cli.Usage("-A needs -P: the annotations of which decoders");
    // With no --tolerance given, the tolerance is zero samples.
    std::optional<Tolerance> tolerance = Tolerance{};
    if (o.tolerance && !(tolerance = ParseTolerance(*o.tolerance)))
        return cli.Usage("--tolerance takes samples (2) or a time (1us, 500ns, 0.1ms), not '" + *o.tolerance + "'");
    if (o.align && *o.align != "first-edge" && !AlignPattern(o))
        return cli.Usage("--align takes first-edge or pattern:CHANNEL=0|1|x|rise|fall,..., not '" + *o.align + "'");
    // Checked before the captures are read, so a path that cannot be written fails before standard
    // input is consumed.
    if (o.junit)
        if (const auto problem = OutputFileProblem(*o.junit))
            return cli.Usage(*problem);

    // The samples are held only for the decoders; compared edge by edge, they stream past.
    const Samples samples = o.decoders ? Samples::Held : Samples::Streamed;
    // Any read failure has already been reported inside Read; both failures map to EXIT_USAGE.
    std::optional<Side> g = Read(cli, o.positional[0], samples);
    if (!g)
        return EXIT_USAGE;
    std::optional<Side> f = Read(cli, o.positional[1], samples);
    if (!f)
        return EXIT_USAGE;

    // The channels: those named, or every one both have by name, in the golden file's order.
    std::vector<ComparedChannel> channels;
    // Without --channels, golden's names in golden's order. A name golden lacks is never compared,
    // even if the new file has it.
    const std::vector<std::string> names = o.channels ? SplitList(*o.channels) : g->data.channelNames;
    for (const std::string& name : names) {
        const int gi = IndexOf(g->data, name), fi = IndexOf(f->data, name);
        // Only channels named with --channels must exist on both sides. The others are silently
        // skipped and reported by the note below.
        if (o.channels && (gi < 0 || fi < 0))
            return cli.Usage((gi < 0 ? g->name : f->name) + " has no channel '" + name + "'");
        if (gi >= 0 && fi >= 0)
            channels.push_back({gi, fi, name});
    }
    if (channels.empty())
        return cli.Usage(g->name + " and " + f->name + " have no channel name in common: name them with --channels");
    // The note fires when the channel counts differ or when some golden channel has no match in
    // the new file.
    if (!o.channels && (g->data.ChannelCount() != f->data.ChannelCount() || channels.size() < g->data.channelNames.size()))
        cli.console.Note("comparing the " + std::to_string(channels.size()) + " channels both files have");

    // Rates: compared in time when both are known, in samples otherwise.
    const double gRate = g->data.SampleRateHz(), fRate = f->data.SampleRateHz();
    // A time tolerance needs both rates, even though only golden's converts it.
    if (tolerance->seconds && (gRate <= 0 || fRate <= 0))
        return cli.Usage((gRate <= 0 ? g->name : f->name) +
                         " has no sample rate: give --tolerance in samples");
    ComparisonFrame frame;
    // Maps new samples onto golden samples. With golden at 2 MHz and new at 1 MHz, the scale is 2,
    // so 10 new samples span 20 golden samples.
    frame.scale = gRate > 0 && fRate > 0 ? gRate / fRate : 1;
    // A tolerance of 1us at a golden rate of 2 MHz becomes 2 samples.
    frame.tolerance = tolerance->seconds ? tolerance->value * gRate : tolerance->value;
    const bool otherRates = gRate > 0 && fRate > 0 && gRate != fRate;
    if (otherRates)
        cli.console.Note("the files have other sample rates (" + RateText(gRate) + " and " + RateText(fRate) +
                         "): compared in time");
    else if ((gRate > 0) != (fRate > 0))
        cli.console.Note((gRate > 0 ? f->name : g->name) + " has no sample rate: compared in samples");

    const Anchors anchors = Align(o, *g, *f, channels);
    frame.goldenAnchor = anchors.golden, frame.foundAnchor = anchors.found;

    Comparison result;
    result.json.Add("golden", g->name).Add("new", f->name).Add("mode", o.decoders ? "decoded" : "samples");
    std::vector<std::string> compared;
    for (const ComparedChannel& c : channels)
        compared.push_back(c.name);
    result.json.Add("channels", compared).Add("compared_in_time", otherRates).Add("tolerance_samples", frame.tolerance);
    // A missing alignment makes the result different without comparing anything.
    if (!anchors.missing.empty()) {
        result.summary = "the alignment (" + *o.align + ") is not found in " + anchors.missing;
    } else if (o.decoders) {
        // Example: with foundAnchor 100, goldenAnchor 40 and scale 2, new sample 110 maps to (110
        // - 100) * 2 + 40 = 60.
        auto toGolden = [&frame](std::uint64_t s) {
            return (static_cast<double>(s) - static_cast<double>(frame.foundAnchor)) * frame.scale +
                   static_cast<double>(frame.goldenAnchor);
        };
        // Ctrl-C stops the decoders, and the command ends with 130 once they are.
        AnswersInterrupt answersInterrupt(cli.env);
        // Golden samples are already in the golden frame, so they pass through unchanged, anchor
        // included.
        const auto gLines = Decoded(cli, *g, [](std::uint64_t s) { return static_cast<double>(s); });
        if (!gLines)
            return cli.Interrupted() ? EXIT_INTERRUPTED : EXIT_USAGE;
        const auto fLines = Decoded(cli, *f, toGolden);
        if (!fLines)
            return cli.Interrupted() ? EXIT_INTERRUPTED : EXIT_USAGE;
        const std::vector<DiffLine> diff = DiffAnnotations(*gLines, *fLines, frame.tolerance);
        std::vector<JsonObject> jsonLines;
        std::size_t removed = 0, added = 0;
        for (const DiffLine& d : diff) {
            // '@' separates hunks: it is listed as "@@" but is neither counted nor put in the
            // JSON.
            if (d.mark == '@') {
                result.listing.push_back("@@");
                continue;
            }
            // The comparisons add 0 or 1 to each count.
            removed += d.mark == '-', added += d.mark == '+';
            // A '+' line comes from the new file, so its position is printed with the new file's
            // rate. Every other line uses golden's rate.
            const LogicData& own = d.mark == '+' ? f->data : g->data;
            result.listing.push_back(std::string(1, d.mark) + " " + WhereText(d.line.sample, own) + " " + d.line.row +
                                     ": " + d.line.text);
            jsonLines.push_back(JsonObject()
                                    .Add("mark", std::string(1, d.mark))
                                    .Add("sample", static_cast<long long>(d.line.sample))
                                    .Add("row", d.line.row)
                                    .Add("text", d.line.text));
        }
        // An empty diff leaves the summary empty, which means equal.
        if (!diff.empty())
            result.summary = std::to_string(removed) + (removed == 1 ? " annotation" : " annotations") + " of " +
                             g->name + " missing, " + std::to_string(added) + " extra in " + f->name;
        // Counts golden's annotations only.
        result.json.Add("annotations", static_cast<long long>(gLines->size())).Add("listing", jsonLines);
    } else if (const auto d = FirstDifference(g->trace, f->trace, channels, frame)) {
        result.summary = d->channel + ": " + DifferenceKindText(d->kind) + " at " + WhereText(d->goldenSample, g->data) +
                         " in " + g->name + ", " + WhereText(d->foundSample, f->data) + " in " + f->name +
                         ": expected " + (d->expected ? "1" : "0") + ", found " + (d->found ? "1" : "0");
        result.json.Add("difference", JsonObject()
                                          .Add("channel", d->channel)
                                          .Add("kind", DifferenceKindText(d->kind))
                                          .Add("golden_sample", static_cast<long long>(d->goldenSample))
                                          .Add("new_sample", static_cast<long long>(d->foundSample))
                                          .Add("expected", d->expected ? 1 : 0)
                                          .Add("found", d->found ? 1 : 0));
    }
    // The summary alone decides equality, whichever branch set it.
    const bool equal = result.summary.empty();
    result.json.Add("equal", equal);
    if (!equal)
        result.json.Add("summary", result.summary);

    std::string listing;
    for (const std::string& line : result.listing)
        listing += line + "\n";
    if (o.junit) {
        // The elapsed time includes reading and decoding both files.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        JunitCase c{"tavrel-cli compare", g->name + " vs " + f->name, seconds, std::nullopt, listing};
        if (!equal)
            c.failure = result.summary;
        // The report is written before any result is printed, so a failed write ends the command
        // with no result on stdout.
        if (const SaveResult saved = WriteJunitReport(*o.junit, c); !saved.Ok()) {
            cli.console.Error("cannot write " + *o.junit + ": " + saved.error);
            return EXIT_CANNOT_WRITE;
        }
    }
    if (o.json) {
        // One JSON line straight to the output stream, which bypasses the console and so --quiet.
        cli.env.out << result.json.Text() << "\n";
    } else {
        for (const std::string& line : result.listing)
            cli.console.Say(line);
        cli.console.Say(equal ? "equal" : "different: " + result.summary);
    }
    return equal ? EXIT_DONE : EXIT_DIFFERENT;
}

/*
 * Implements the info and convert commands and the output helpers that capture shares with them.
 * Read checks the input with InputFileProblem, then either loads the whole file or streams it only
 * to count samples, and prints the file's warnings unless --json is set. CheckedOutput must run
 * before any work: it settles the format and checks the output's folder, and for "-" switches the
 * console with ResultsToStderr. RunConvert then streams file to file when the format allows it,
 * and otherwise reads the whole capture, applies --channel-names and writes it through WriteOutput
 * and SaveOutput.
 */
#include "FileCommands.h"

#include <chrono>
#include <ctime>
#include <span>
#include <sstream>

#include "FileChecks.h"
#include "JsonObject.h"
#include "SafeText.h"
#include "SampleClock.h"
#include "SamplingArgument.h"

namespace {

// getline on ',' keeps empty items between commas but adds none for a trailing one: "a,,c" gives
// {"a","","c"}, "a," gives {"a"}, and empty text gives no names.
std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        names.push_back(item);
    return names;
}

// An empty data means the failure has already been printed; samples holds the count in both modes.
struct ReadFile {
    std::optional<LogicData> data;
    std::vector<std::string> warnings;
    std::uint64_t samples = 0;
};

// Held keeps every sample in memory; Counted only counts them, so the file's length is not limited
// by memory.
enum class Samples { Held, Counted };

// The whole file, every channel and sample: held, or only counted as they stream past (then the
// data has no units, and a file of any length is read). Only a regular file is opened: a FIFO or
// a device is refused at once instead of blocking.
ReadFile Read(CliContext& cli, const std::string& path, Samples samples = Samples::Held)
{
    if (const auto problem = InputFileProblem(path)) {
        cli.console.Error(*problem);
        return {};
    }
    std::uint64_t counted = 0;
    LogicOpenResult opened;
    if (samples == Samples::Held) {
        opened = OpenLogicData(path);
    } else {
        // unit starts at 1 so the division is defined even before the shape callback sets the real
        // bytes per unit.
        std::size_t unit = 1;
        // The shape callback records the unit size; the unit callback adds whole units from raw
        // bytes (4096 bytes at unit size 2 adds 2048); the third adds the count n it is given.
        opened = StreamLogicData(path, {[&](const LogicData& shape, std::uint64_t) { return unit = shape.unitSize, true; },
                                        [&](std::span<const std::uint8_t> units) { return counted += units.size() / unit, true; },
                                        [&](std::span<const std::uint8_t>, std::uint64_t n) { return counted += n, true; }});
    }
    // In Held mode no callback counted anything, so the count comes from the loaded data.
    if (opened.data && samples == Samples::Held)
        counted = opened.data->SampleCount();
    if (!opened.data) {
        cli.console.Error("cannot read " + path + ": " + opened.error);
        return {};
    }
    // Warnings go to the console only without --json; in both modes they are kept as text for the
    // JSON output.
    if (!cli.options.json)
        for (const FileWarning& w : opened.warnings)
            cli.console.Error(path + ": " + w.Text());
    std::vector<std::string> warnings;
    for (const FileWarning& w : opened.warnings)
        warnings.push_back(w.Text());
    return {std::move(opened.data), std::move(warnings), counted};
}

// Formats the read-back time in UTC to the second with a trailing Z; the 32-byte buffer holds the
// 20 characters of that format; nullopt when the file has no read-back time.
std::optional<std::string> ReadBackTime(const LogicData& c)
{
    if (!c.readBackAt)
        return std::nullopt;
    const std::time_t t = std::chrono::system_clock::to_time_t(*c.readBackAt);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return when;
}

// Prints one JSON object on one line and flushes it. Every key except pattern_match_sample is
// always present, holding null when the file lacks the value, so a reader sees the same keys for
// every file.
void PrintInfoJson(CliContext& cli, const std::string& path, const LogicData& c, std::uint64_t samples,
                   const std::vector<std::string>& warnings)
{
    JsonObject o;
    o.Add("file", path).Add("samples", static_cast<long long>(samples)).Add("channels", c.ChannelCount());
    // Without a rate the file's rate and periods are null; its samples are timed at the set period.
    const SampleClock clock = ClockOf(c.sampling, INITIAL_PERIOD_US);
    if (c.sampling) {
        o.Add("sample_rate_hz", clock.RateHz()).Add("period_us", clock.PeriodUs());
        o.Add("operator_period_us", c.sampling->operatorPeriodUs);
    } else {
        o.AddNull("sample_rate_hz").AddNull("period_us").AddNull("operator_period_us");
    }
    // timed_period_us is written even for a file without a rate, so the period its samples are
    // timed at is always given.
    o.Add("rate_in_file", !clock.rateless).Add("timed_period_us", clock.PeriodUs());
    if (c.sampling && c.sampling->timeBase)
        o.Add("time_base", JsonObject()
                               .Add("prescaler_code", int(c.sampling->timeBase->prescalerCode))
                               .Add("timer_count", int(c.sampling->timeBase->timerCount)));
    else
        o.AddNull("time_base");
    o.Add("channel_names", c.channelNames);
    if (const auto when = ReadBackTime(c))
        o.Add("read_back_at", *when);
    else
        o.AddNull("read_back_at");
    std::vector<JsonObject> failed;
    for (const ChunkFailure& f : c.failedChunks)
        failed.push_back(JsonObject()
                             .Add("chunk", f.chunk)
                             .Add("received", f.received)
                             .Add("expected", f.expected)
                             .Add("error", f.error));
    o.Add("failed_chunks", failed).Add("warnings", warnings);
    if (c.patternMatchAt)
        o.Add("pattern_match_sample", static_cast<long long>(*c.patternMatchAt));
    cli.env.out << o.Text() << "\n" << std::flush;
}

}  // namespace

// Precondition: options.output is set, since it is dereferenced. The format is checked first, so a
// bad extension is reported as a usage error even when the folder is also wrong; either failure
// returns nullopt and callers exit with EXIT_USAGE.
std::optional<CaptureFormat> CheckedOutput(CliContext& cli)
{
    const std::string& path = *cli.options.output;
    const OutputChoice choice = ChooseOutputFormat(path, cli.options.format);
    if (!choice.format) {
        cli.Usage(choice.error);
        return std::nullopt;
    }
    if (const auto problem = OutputFileProblem(path)) {
        cli.console.Error(*problem);
        return std::nullopt;
    }
    if (path == STDOUT_NAME)
        cli.console.ResultsToStderr();
    return choice.format;
}

namespace {

// --channel-names into up to `count` names; nullopt when they fit, else the exit code.
std::optional<int> ApplyNames(CliContext& cli, std::string* names, std::size_t count)
{
    // Empty items keep the name already there: "--channel-names ,SDA" renames only the second
    // channel. Fewer names than channels leave the rest unchanged; more is a usage error and
    // nothing is renamed.
    if (!cli.options.channelNames)
        return std::nullopt;
    const std::vector<std::string> given = SplitNames(*cli.options.channelNames);
    if (given.size() > count)
        return cli.Usage("--channel-names takes at most " + std::to_string(count) + " names");
    for (std::size_t i = 0; i < given.size(); ++i)
        if (!given[i].empty())
            names[i] = given[i];
    return std::nullopt;
}

}  // namespace

std::optional<int> ApplyChannelNames(CliContext& cli, LogicData& data)
{
    return ApplyNames(cli, data.channelNames.data(), data.channelNames.size());
}

SaveResult SaveOutput(CliContext& cli, const LogicData& data, CaptureFormat format, const std::string* to)
{
    // to, when given, overrides -o, so one call of a series can write its own file.
    const std::string& path = to != nullptr ? *to : *cli.options.output;
    return path == STDOUT_NAME ? WriteLogicDataToStream(data, cli.env.out, format) : SaveLogicData(data, path, format);
}

bool WriteOutput(CliContext& cli, const LogicData& data, CaptureFormat format)
{
    const std::string& path = *cli.options.output;
    const SaveResult saved = SaveOutput(cli, data, format);
    // Standard output that refused the bytes is said once, at the end of the program.
    const bool stdoutFailed = path == STDOUT_NAME && !cli.env.out;
    // A save that failed while stdout still took the bytes, or a file that failed, is reported
    // here as "cannot write to standard output" or "cannot write PATH".
    if (!saved.Ok() && !stdoutFailed)
        cli.console.Error("cannot write " + (path == STDOUT_NAME ? std::string("to standard output") : path) + ": " +
                          saved.error);
    return saved.Ok();
}

namespace {

// The names are applied to the shape in the copy's callback, which returns false when they do not
// fit; that exit code is returned before any read or write failure is looked at. Warnings are
// printed even when the read then failed, and the read error is reported before the write error,
// both as EXIT_USAGE.
int ConvertAsItStreams(CliContext& cli, const std::string& in, CaptureFormat format)
{
    if (const auto problem = InputFileProblem(in)) {
        cli.console.Error(*problem);
        return EXIT_USAGE;
    }
    const std::string& out = *cli.options.output;
    std::optional<int> namesCode;
    const StreamedCopy copy = CopyLogicDataAsItStreams(in, out, format, [&](LogicData& shape) {
        namesCode = ApplyChannelNames(cli, shape);
        return !namesCode;
    });
    if (namesCode)
        return *namesCode;
    if (!cli.options.json)
        for (const FileWarning& w : copy.read.warnings)
            cli.console.Error(in + ": " + w.Text());
    if (!copy.read.Ok()) {
        cli.console.Error("cannot read " + in + ": " + copy.read.error);
        return EXIT_USAGE;
    }
    if (!copy.saved.Ok()) {
        cli.console.Error("cannot write " + out + ": " + copy.saved.error);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

}  // namespace

int RunConvert(CliContext& cli)
{
    // convert needs exactly one input and -o.
    if (cli.options.positional.size() != 1 || !cli.options.output)
        return cli.Usage("convert needs IN -o OUT");
    const std::optional<CaptureFormat> format = CheckedOutput(cli);
    if (!format)
        return EXIT_USAGE;
    const std::string& in = cli.options.positional.front();
    // Into a file written as its samples come, the samples pass through: a file of any length.
    if (*cli.options.output != STDOUT_NAME && WrittenAsSamplesCome(*format))
        return ConvertAsItStreams(cli, in, *format);
    std::optional<LogicData> data = Read(cli, in).data;
    if (!data)
        return EXIT_USAGE;
    if (auto code = ApplyChannelNames(cli, *data))
        return *code;
    // A failed write exits with EXIT_USAGE, the same value 1 as EXIT_CANNOT_WRITE.
    return WriteOutput(cli, *data, *format) ? EXIT_DONE : EXIT_USAGE;
}

int RunInfo(CliContext& cli)
{
    if (cli.options.positional.size() != 1)
        return cli.Usage("info needs one FILE");
    const std::string& path = cli.options.positional.front();
    // Only counted: the file may be longer than memory holds.
    const ReadFile file = Read(cli, path, Samples::Counted);
    if (!file.data)
        return EXIT_USAGE;
    const LogicData& c = *file.data;
    // With --json only the JSON object is printed, none of the text lines below.
    if (cli.options.json) {
        PrintInfoJson(cli, path, c, file.samples, file.warnings);
        return EXIT_DONE;
    }
    // The result itself, --quiet or not (as ever); names from the file never as control sequences.
    struct {
        std::ostream& stream;
        // Each line passes through PrintableText before it is written.
        void Say(const std::string& line) { stream << PrintableText(line) << '\n'; }
    } out{cli.env.out};
    out.Say("samples: " + std::to_string(file.samples));
    out.Say("channels: " + std::to_string(c.ChannelCount()));
    // A file without a rate is timed as the windows time it: at the period set, here the initial one.
    const SampleClock clock = ClockOf(c.sampling, INITIAL_PERIOD_US);
    if (c.sampling) {
        out.Say("sample rate: " + RateText(clock.RateHz()) + " (period " + NumberText(clock.PeriodUs()) + " us)");
        out.Say("operator's period: " + NumberText(c.sampling->operatorPeriodUs) + " us");
    } else {
        out.Say("sample rate: unknown, none in the file; timed at the set period of " + NumberText(clock.PeriodUs()) +
                " us (" + RateText(clock.RateHz()) + ")");
    }
    if (c.sampling && c.sampling->timeBase)
        out.Say("time base: prescaler code " + std::to_string(c.sampling->timeBase->prescalerCode) + ", timer count " +
                std::to_string(c.sampling->timeBase->timerCount));
    else
        out.Say("time base: none accepted");
    std::string names = "channel names:";
    // The names follow one space and are joined by commas only: "channel names: D0,D1".
    for (std::size_t i = 0; i < c.channelNames.size(); ++i)
        names += (i == 0 ? " " : ",") + c.channelNames[i];
    out.Say(names);
    // The read-back line is printed only when the file holds that time.
    if (const auto when = ReadBackTime(c))
        out.Say("read back at: " + *when);
    out.Say("failed chunks: " + (c.failedChunks.empty() ? std::string("none") : DescribeFailedChunks(c.failedChunks)));
    if (c.patternMatchAt)
        out.Say("pattern holds at sample: " + std::to_string(*c.patternMatchAt));
    cli.env.out.flush();
    return EXIT_DONE;
}

#include "FileCommands.h"

#include <chrono>
#include <ctime>
#include <sstream>

#include "FileChecks.h"
#include "JsonObject.h"
#include "SafeText.h"
#include "SamplingArgument.h"

namespace {

std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        names.push_back(item);
    return names;
}

struct ReadFile {
    std::optional<Capture> capture;
    std::vector<std::string> warnings;
};

// Only a regular file is opened: a FIFO or a device is refused at once instead of blocking.
ReadFile Read(CliContext& cli, const std::string& path)
{
    if (const auto problem = InputFileProblem(path)) {
        cli.console.Error(*problem);
        return {};
    }
    OpenResult opened = OpenCapture(path);
    if (!opened.capture) {
        cli.console.Error("cannot read " + path + ": " + opened.error);
        return {};
    }
    if (!cli.options.json)
        for (const FileWarning& w : opened.warnings)
            cli.console.Error(path + ": " + w.Text());
    std::vector<std::string> warnings;
    for (const FileWarning& w : opened.warnings)
        warnings.push_back(w.Text());
    return {std::move(opened.capture), std::move(warnings)};
}

std::optional<std::string> ReadBackTime(const Capture& c)
{
    if (!c.readBackAt)
        return std::nullopt;
    const std::time_t t = std::chrono::system_clock::to_time_t(*c.readBackAt);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return when;
}

void PrintInfoJson(CliContext& cli, const std::string& path, const Capture& c, const std::vector<std::string>& warnings)
{
    JsonObject o;
    o.Add("file", path).Add("samples", static_cast<long long>(c.samples.size())).Add("sample_rate_hz", c.SampleRateHz());
    o.Add("period_us", c.RealPeriodUs()).Add("operator_period_us", c.sampling.operatorPeriodUs);
    if (c.sampling.timeBase)
        o.Add("time_base", JsonObject()
                               .Add("prescaler_code", int(c.sampling.timeBase->prescalerCode))
                               .Add("timer_count", int(c.sampling.timeBase->timerCount)));
    else
        o.AddNull("time_base");
    o.Add("channel_names", std::vector<std::string>(c.channelNames.begin(), c.channelNames.end()));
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
    cli.env.out << o.Text() << "\n" << std::flush;
}

}  // namespace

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

std::optional<int> ApplyChannelNames(CliContext& cli, Capture& capture)
{
    if (!cli.options.channelNames)
        return std::nullopt;
    const std::vector<std::string> names = SplitNames(*cli.options.channelNames);
    if (names.size() > CHANNEL_COUNT)
        return cli.Usage("--channel-names takes at most " + std::to_string(CHANNEL_COUNT) + " names");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty())
            capture.channelNames[i] = names[i];
    return std::nullopt;
}

bool WriteOutput(CliContext& cli, const Capture& capture, CaptureFormat format)
{
    const std::string& path = *cli.options.output;
    const SaveResult saved = path == STDOUT_NAME ? WriteCaptureToStream(capture, cli.env.out, format)
                                                 : SaveCapture(capture, path, format);
    if (!saved.Ok())
        cli.console.Error("cannot write " + (path == STDOUT_NAME ? std::string("to standard output") : path) + ": " +
                          saved.error);
    return saved.Ok();
}

int RunConvert(CliContext& cli)
{
    if (cli.options.positional.size() != 1 || !cli.options.output)
        return cli.Usage("convert needs IN -o OUT");
    const std::optional<CaptureFormat> format = CheckedOutput(cli);
    if (!format)
        return EXIT_USAGE;
    std::optional<Capture> capture = Read(cli, cli.options.positional.front()).capture;
    if (!capture)
        return EXIT_USAGE;
    if (auto code = ApplyChannelNames(cli, *capture))
        return *code;
    return WriteOutput(cli, *capture, *format) ? EXIT_DONE : EXIT_USAGE;
}

int RunInfo(CliContext& cli)
{
    if (cli.options.positional.size() != 1)
        return cli.Usage("info needs one FILE");
    const std::string& path = cli.options.positional.front();
    const ReadFile file = Read(cli, path);
    if (!file.capture)
        return EXIT_USAGE;
    const Capture& c = *file.capture;
    if (cli.options.json) {
        PrintInfoJson(cli, path, c, file.warnings);
        return EXIT_DONE;
    }
    // The result itself, --quiet or not (as ever); names from the file never as control sequences.
    struct {
        std::ostream& stream;
        void Say(const std::string& line) { stream << PrintableText(line) << '\n'; }
    } out{cli.env.out};
    out.Say("samples: " + std::to_string(c.samples.size()));
    out.Say("sample rate: " + RateText(c.SampleRateHz()) + " (period " + NumberText(c.RealPeriodUs()) + " us)");
    out.Say("operator's period: " + NumberText(c.sampling.operatorPeriodUs) + " us");
    if (c.sampling.timeBase)
        out.Say("time base: prescaler code " + std::to_string(c.sampling.timeBase->prescalerCode) + ", timer count " +
                std::to_string(c.sampling.timeBase->timerCount));
    else
        out.Say("time base: none accepted");
    std::string names = "channel names:";
    for (std::size_t i = 0; i < c.channelNames.size(); ++i)
        names += (i == 0 ? " " : ",") + c.channelNames[i];
    out.Say(names);
    if (const auto when = ReadBackTime(c))
        out.Say("read back at: " + *when);
    out.Say("failed chunks: " + (c.failedChunks.empty() ? std::string("none") : DescribeFailedChunks(c.failedChunks)));
    cli.env.out.flush();
    return EXIT_DONE;
}

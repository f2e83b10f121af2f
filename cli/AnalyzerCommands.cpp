/*
 * Runs tavrel-cli's scan, status, memtest and capture commands. Each refuses positional arguments,
 * opens an AnalyzerSession where it needs the analyzer, and turns every ending into an exit code
 * with one console line saying why. Capture checks the options, sampling argument, channel names,
 * output file and --until pattern before the analyzer is opened. It then sets the time base and
 * hands one CaptureRun to CaptureUntil, CaptureSeries, or a single TakeCapture followed by
 * Deliver.
 */
#include "AnalyzerCommands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "FileChecks.h"
#include "FileCommands.h"
#include "JsonObject.h"
#include "KeptCapture.h"
#include "SamplingArgument.h"
#include "AnalyzerSession.h"
#include "CaptureRun.h"
#include "PatternText.h"
#include "LibUsbApi.h"
#include "ChannelNameRules.h"
#include "CliMessages.h"

namespace {

std::string StateText(std::uint8_t state)
{
    // A code that DeviceStateName does not know comes back as null and is shown as two hex digits
    // instead.
    const char* name = DeviceStateName(state);
    return name != nullptr ? name : "unknown state 0x" + Hex(state, 2);
}

// Opens the analyzer; on failure says why and returns the exit code.
std::optional<int> OpenAnalyzer(CliContext& cli, AnalyzerSession& session)
{
    // Any outcome but Connected is a failure. Returning nullopt on success lets callers write `if
    // (auto code = ...) return *code;`.
    const ConnectResult r = session.Open();
    if (r.outcome == OpenOutcome::Connected)
        return std::nullopt;
    cli.console.Error(OpenFailureText(r));
    return EXIT_NO_ANALYZER;
}

int NoAnswer(CliContext& cli, const std::string& what, const RepeatOutcome& r, const RepeatBound& bound)
{
    // A lost analyzer is reported like a failed open. Any other end means the analyzer was there
    // but no reply was valid, and the attempt count and the last transfer are given.
    if (r.end == RepeatEnd::Disconnected) {
        cli.console.Error(DisconnectedText(what));
        return EXIT_NO_ANALYZER;
    }
    cli.console.Error("the analyzer gave no valid answer to " + what + " (" + std::to_string(r.attempts) +
                      " attempts, ended by " + RepeatEndText(r, bound) + "; last: " + TransferText(r.last) + ")");
    return EXIT_NO_ANSWER;
}

}  // namespace

int RunScan(CliContext& cli)
{
    if (!cli.NoPositional())
        return EXIT_USAGE;
    const std::vector<FoundAnalyzer> found = FindAnalyzers(cli.env.usb);
    const std::string id = Hex(ANALYZER_VID, 4) + ":" + Hex(ANALYZER_PID, 4);
    std::vector<JsonObject> listed;
    for (const FoundAnalyzer& a : found) {
        // In JSON mode each analyzer becomes one object, and the whole list is printed once after
        // the loop. Otherwise each gets one line with bus/device, id, node and whether it may be
        // opened.
        if (cli.options.json)
            listed.push_back(JsonObject()
                                 .Add("bus", a.bus->dirname)
                                 .Add("device", a.device->filename)
                                 .Add("node", a.deviceNode)
                                 .Add("may_open", a.mayOpen));
        else
            cli.console.Say(std::string(a.bus->dirname) + "/" + a.device->filename + " " + id + " " + a.deviceNode +
                            " " + (a.mayOpen ? "may be opened" : std::string("no permission (udev rule ") + UDEV_RULE + ")"));
    }
    // The JSON object is printed even when the list is empty, before the error, so a reader of
    // standard output always gets one object.
    if (cli.options.json)
        cli.env.out << JsonObject().Add("analyzers", listed).Text() << "\n" << std::flush;
    if (found.empty()) {
        cli.console.Error(NoAnalyzerText());
        return EXIT_NO_ANALYZER;
    }
    return EXIT_DONE;
}

int RunStatus(CliContext& cli)
{
    if (!cli.NoPositional())
        return EXIT_USAGE;
    AnalyzerSession session(cli.env.usb, cli.env.clock);
    if (auto code = OpenAnalyzer(cli, session))
        return *code;
    const StatusResult s = session.Status();
    // A vanished analyzer is checked before any other transfer failure, so it is reported with
    // EXIT_NO_ANALYZER, not as a missing answer.
    if (s.transfer.DeviceGone()) {
        cli.console.Error(DisconnectedText("the status request"));
        return EXIT_NO_ANALYZER;
    }
    if (s.transfer.Failed()) {
        cli.console.Error("the analyzer did not answer the status request: " + TransferText(s.transfer));
        return EXIT_NO_ANSWER;
    }
    if (cli.options.json) {
        JsonObject o;
        // A busy analyzer gives no state code, so "code" is null. Otherwise the state is read and
        // an unnamed code is called "unknown".
        if (s.Busy())
            o.Add("state", "busy").AddNull("code");
        else
            o.Add("state", DeviceStateName(*s.state) != nullptr ? DeviceStateName(*s.state) : "unknown")
                .Add("code", int(*s.state));
        cli.env.out << o.Text() << "\n" << std::flush;
        return EXIT_DONE;
    }
    cli.console.Say(s.Busy() ? std::string("busy") : StateText(*s.state));
    return EXIT_DONE;
}

int RunMemtest(CliContext& cli)
{
    if (!cli.NoPositional())
        return EXIT_USAGE;
    AnalyzerSession session(cli.env.usb, cli.env.clock);
    if (auto code = OpenAnalyzer(cli, session))
        return *code;
    const MemtestResult r = session.Memtest();
    // An unfinished test is reported as a disconnection or as no answer, with the number of polls
    // and what ended them.
    if (!r.finished) {
        if (r.repeat.end == RepeatEnd::Disconnected) {
            cli.console.Error(DisconnectedText("the memory test"));
            return EXIT_NO_ANALYZER;
        }
        cli.console.Error("the memory test did not finish (" + std::to_string(r.repeat.attempts) + " polls, ended by " +
                          RepeatEndText(r.repeat, MEMTEST_BOUND) + "; last: " + TransferText(r.repeat.last) + ")");
        return EXIT_NO_ANSWER;
    }
    cli.console.Say("memory test finished");
    return EXIT_DONE;
}

int RunCapture(CliContext& cli)
{
    const CliOptions& o = cli.options;
    if (!cli.NoPositional())
        return EXIT_USAGE;
    // The three has_value() flags add up as integers, so giving both --period and --frequency sums
    // to 2 and is refused, as is giving none.
    if (o.period.has_value() + o.frequency.has_value() + o.sampleRate.has_value() != 1)
        return cli.Usage("capture needs either --period or --frequency or --samplerate, one of them");
    if (!o.output)
        return cli.Usage("capture needs -o FILE");
    if (o.until && o.count)
        return cli.Usage("capture takes --until or --count, not both");
    if (!o.until && (o.tries || o.keepLast))
        return cli.Usage(std::string(o.tries ? "--tries" : "--keep-last") + " goes with --until");
    if (!o.count && (o.intervalS || o.keepGoing))
        return cli.Usage(std::string(o.intervalS ? "--interval" : "--keep-going") + " goes with --count");
    // Trying number 1 tells whether the name holds a usable pattern. A single capture may use any
    // name.
    if (o.count && *o.count > 1 && !SeriesName(*o.output, 1))
        return cli.Usage("a series of captures needs -o with a number in its name, as run-%03d.sr, not '" + *o.output + "'");
    const SamplingArgument setting = o.period      ? ParseSamplingArgument(SamplingMode::Period, *o.period)
                                     : o.frequency ? ParseSamplingArgument(SamplingMode::Frequency, *o.frequency)
                                                   : ParseSampleRateArgument(*o.sampleRate);
    if (!setting.ok) {
        cli.console.Error(RefusedSamplingLine(setting));
        return EXIT_USAGE;
    }
    // The read-back's samples, with what it records of itself.
    SampleArray samples{};
    // Gives default names and a placeholder sampling, which is replaced once the analyzer accepts
    // the time base.
    LogicData capture = ReadBackData(samples);
    // A refused name returns its exit code before anything else is checked.
    if (auto code = ApplyChannelNames(cli, capture))
        return *code;
    // Whatever would keep the file from being written is found before the analyzer is asked.
    const std::optional<CaptureFormat> format = CheckedOutput(cli);
    if (!format)
        return EXIT_USAGE;
    // A name the file cannot hold is refused before anything is sent.
    if (const FileChannelNameList names = NamesForFile(capture.channelNames, *format); !names.error.empty())
        return cli.Usage(names.error);
    std::optional<SamplePattern> until;
    if (o.until) {
        // Parsed after the names are applied, so the pattern may refer to channels by the names
        // given on the command line.
        const ParsedPattern parsed = ParsePatternText(*o.until, capture.channelNames);
        if (!parsed.Ok())
            return cli.Usage("--until: " + parsed.error);
        until = parsed.pattern;
    }

    AnalyzerSession session(cli.env.usb, cli.env.clock);
    if (auto code = OpenAnalyzer(cli, session))
        return *code;
    // Set before any capture starts. Replies other than Accepted come in two kinds: no valid
    // answer at all, or a refusal that shows the byte the analyzer answered.
    const TimeBaseResult tb = session.SetTimeBase(setting.timeBase);
    if (tb.reply == TimeBaseReply::NoValidAnswer)
        return NoAnswer(cli, "the time base", tb.repeat, TIMEBASE_BOUND);
    if (tb.reply != TimeBaseReply::Accepted) {
        cli.console.Error("the analyzer refused the time base (prescaler code " +
                          std::to_string(setting.timeBase.prescalerCode) + ", timer count " +
                          std::to_string(setting.timeBase.timerCount) + "; it answered 0x" + Hex(tb.byte, 2) + ")");
        return EXIT_NO_ANSWER;
    }
    // Said once an analyzer took the setting: without one the rate it would sample at is moot.
    if (const auto note = OtherRateNote(setting))
        cli.console.Note(*note);
    // The time base is recorded with the period, so written files give the analyzer's exact
    // period.
    capture.sampling = SamplingSetting{setting.periodUs, setting.timeBase};

    // Lives until RunCapture returns, so it spans every capture and delivery below.
    AnswersInterrupt answersInterrupt(cli.env);
    // One value shared by every capture helper. They all fill the same samples array and capture.
    CaptureRun run{cli, session, capture, samples, *format};
    if (o.until)
        return CaptureUntil(run, *until);
    if (o.count)
        return CaptureSeries(run);
    // With no --timeout the wait is bounded by CaptureWaitBoundS of the capture's period.
    const TakenCapture taken = TakeCapture(run, o.timeoutS);
    if (taken.failed)
        return *taken.failed;
    return Deliver(run, taken.readBack, *o.output);
}


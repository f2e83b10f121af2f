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

namespace {

constexpr int STATUS_POLL_MS = 20;
constexpr std::int64_t STATUS_MIN_PAUSE_MICROS = 200;
constexpr int STATUS_FAILURES_IN_ROW = 3;
constexpr double DEFAULT_TIMEOUT_EXTRA_S = 10;

std::string Hex(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

std::string StateText(std::uint8_t state)
{
    const char* name = DeviceStateName(state);
    return name != nullptr ? name : "unknown state 0x" + Hex(state, 2);
}

// Opens the analyzer; on failure says why and returns the exit code.
std::optional<int> OpenAnalyzer(CliContext& cli, AnalyzerSession& session)
{
    const ConnectResult r = session.Open();
    if (r.outcome == OpenOutcome::Connected)
        return std::nullopt;
    cli.console.Error(OpenFailureText(r));
    return EXIT_NO_ANALYZER;
}

int NoAnswer(CliContext& cli, const std::string& what, const RepeatOutcome& r, const RepeatBound& bound)
{
    if (r.end == RepeatEnd::Disconnected) {
        cli.console.Error(DisconnectedText(what));
        return EXIT_NO_ANALYZER;
    }
    cli.console.Error("the analyzer gave no valid answer to " + what + " (" + std::to_string(r.attempts) +
                      " attempts, ended by " + RepeatEndText(r, bound) + "; last: " + TransferText(r.last) + ")");
    return EXIT_NO_ANSWER;
}

// Polls the state until the analyzer is idle again; nullopt when it is, else the exit code.
// timeoutS bounds the wait (by default 10 s plus twice the sampling time); the end of a bound
// that is not the capture's own (capture --until's) is left to the caller to say.
std::optional<int> WaitUntilIdle(CliContext& cli, AnalyzerSession& session, double realPeriodUs,
                                 std::optional<double> timeoutS_, bool ownBound = true)
{
    const double samplingS = realPeriodUs * SAMPLE_COUNT / 1e6;
    const double timeoutS = timeoutS_.value_or(CaptureWaitBoundS(realPeriodUs));
    Clock& clock = cli.env.clock;
    Console& console = cli.console;
    const std::int64_t start = clock.NowMicros();
    std::optional<std::int64_t> samplingSince;
    int failedInRow = 0;
    std::string lastState = "no answer";
    for (;;) {
        if (cli.Interrupted()) {
            console.Error(InterruptedText("while the analyzer was " + lastState));
            return EXIT_INTERRUPTED;
        }
        const StatusResult s = session.Status();
        const double elapsedS = (clock.NowMicros() - start) / 1e6;
        if (s.transfer.DeviceGone()) {
            console.Error(DisconnectedText("the capture"));
            return EXIT_NO_ANALYZER;
        }
        failedInRow = s.transfer.Failed() ? failedInRow + 1 : 0;
        if (failedInRow >= STATUS_FAILURES_IN_ROW) {
            console.Error("the analyzer stopped answering during the capture (" + TransferText(s.transfer) + ")");
            return EXIT_NO_ANSWER;
        }
        if (!s.Busy() && s.state) {
            const char* name = DeviceStateName(*s.state);
            lastState = name != nullptr ? name : "in state 0x" + Hex(*s.state, 2);
            if (*s.state == STATE_IDLE)
                return std::nullopt;
            if (*s.state == STATE_SAMPLING && !samplingSince)
                samplingSince = clock.NowMicros();
        }
        if (samplingSince) {
            const double sampledS = (clock.NowMicros() - *samplingSince) / 1e6;
            console.Progress(samplingS > 0 ? sampledS / samplingS : 1,
                             "sampling " + NumberText(sampledS, 3) + " s of " + NumberText(samplingS, 3) + " s");
        } else {
            console.Progress(0, lastState + " " + NumberText(elapsedS, 3) + " s (sampling will take " +
                                    NumberText(samplingS, 3) + " s)");
        }
        if (elapsedS >= timeoutS) {
            if (!ownBound)
                return EXIT_NO_ANSWER;
            console.Error("the analyzer did not finish the capture within " + NumberText(timeoutS) +
                          " s (last state: " + lastState + ")");
            return EXIT_NO_ANSWER;
        }
        // While it samples, the end is known: ask again then, not a whole poll interval later.
        std::int64_t pauseMicros = STATUS_POLL_MS * 1000;
        if (samplingSince) {
            const std::int64_t left =
                static_cast<std::int64_t>(samplingS * 1e6) - (clock.NowMicros() - *samplingSince);
            pauseMicros = std::clamp<std::int64_t>(left, STATUS_MIN_PAUSE_MICROS, pauseMicros);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros));
    }
}

// A capture that could not be written where asked is kept; one line says why and where.
// Returns where it is now (empty when nowhere).
std::string KeepUnwritten(CliContext& cli, const LogicData& capture, const SaveResult& saved, const std::string& target)
{
    const KeptCapture kept = KeepUnwrittenCapture(capture, target);
    // Standard output that refused the bytes is said at the end of the program.
    const std::string failure = target == STDOUT_NAME
                                    ? (cli.env.out ? "cannot write to standard output: " + saved.error + "; " : "")
                                    : "cannot write " + target + ": " + saved.error + "; ";
    cli.console.Error(failure + (kept.path.empty() ? "the capture could not be kept either: " + kept.error
                                                   : "the capture is kept in " + kept.path));
    return kept.path;
}

}  // namespace

double CaptureWaitBoundS(double realPeriodUs) { return DEFAULT_TIMEOUT_EXTRA_S + 2 * realPeriodUs * SAMPLE_COUNT / 1e6; }

TakenCapture TakeCapture(CaptureRun& run, std::optional<double> timeoutS, bool ownBound)
{
    CliContext& cli = run.cli;
    TakenCapture taken;
    const Transfer start = run.session.Start();
    if (start.DeviceGone()) {
        cli.console.Error(DisconnectedText("the start"));
        taken.failed = EXIT_NO_ANALYZER;
        return taken;
    }
    if (auto code = WaitUntilIdle(cli, run.session, run.capture.RealPeriodUs(), timeoutS, ownBound)) {
        taken.failed = code;
        return taken;
    }
    taken.samplingEndMicros = cli.env.clock.NowMicros();
    ReadBackHooks hooks;
    hooks.beforeChunk = [&cli](int bytesRead) {
        const int chunk = (bytesRead + READ_CHUNK_SIZE - 1) / READ_CHUNK_SIZE;
        cli.console.Progress(static_cast<double>(bytesRead) / SAMPLE_COUNT,
                             "reading back chunk " + std::to_string(chunk) + " of " + std::to_string(READ_CHUNK_COUNT));
    };
    hooks.stopRequested = [&cli] { return cli.Interrupted(); };
    taken.readBack = run.session.ReadBack(run.samples.data(), hooks);
    cli.console.EndProgress();
    run.capture.units.assign(run.samples.begin(), run.samples.end());
    run.capture.failedChunks = taken.readBack.failedChunks;
    run.capture.readBackAt = std::chrono::system_clock::now();
    return taken;
}

int Deliver(CaptureRun& run, const ReadBackResult& rb, const std::string& target)
{
    CliContext& cli = run.cli;
    const LogicData& capture = run.capture;
    const SaveResult saved = SaveOutput(cli, capture, run.format, &target);
    const std::string where = saved.Ok() ? (target == STDOUT_NAME ? std::string("standard output") : target)
                                         : KeepUnwritten(cli, capture, saved, target);
    if (rb.end == ReadBackEnd::Disconnected)
        cli.console.Error("the analyzer was disconnected during the read-back");
    else if (rb.end == ReadBackEnd::TimedOut)
        cli.console.Error("the analyzer stopped answering during the read-back (" +
                          std::to_string(READBACK_TIMEOUTS_IN_ROW) + " chunk timeouts in a row)");
    if (rb.end == ReadBackEnd::Stopped)
        cli.console.Error("the read-back was interrupted");
    else if (cli.Interrupted())
        cli.console.Error("interrupted by Ctrl-C");
    if (!capture.failedChunks.empty())
        cli.console.Error("incomplete capture" + (where.empty() ? std::string() : " written to " + where) + ": " +
                          std::to_string(capture.failedChunks.size()) + " of " + std::to_string(READ_CHUNK_COUNT) +
                          " chunks failed: " + DescribeFailedChunks(capture.failedChunks));
    else if (saved.Ok())
        cli.console.Say("captured " + std::to_string(SAMPLE_COUNT) + " samples at " + RateText(capture.SampleRateHz()) +
                        " into " + where);
    if (!saved.Ok() && !cli.Interrupted())
        return EXIT_CANNOT_WRITE;
    return ReadBackExitCode(rb, cli.Interrupted());
}

int RunScan(CliContext& cli)
{
    if (!cli.NoPositional())
        return EXIT_USAGE;
    const std::vector<FoundAnalyzer> found = FindAnalyzers(cli.env.usb);
    const std::string id = Hex(ANALYZER_VID, 4) + ":" + Hex(ANALYZER_PID, 4);
    std::vector<JsonObject> listed;
    for (const FoundAnalyzer& a : found) {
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
    LogicData capture = ReadBackData(samples);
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
        const ParsedPattern parsed = ParsePatternText(*o.until, capture.channelNames);
        if (!parsed.Ok())
            return cli.Usage("--until: " + parsed.error);
        until = parsed.pattern;
    }

    AnalyzerSession session(cli.env.usb, cli.env.clock);
    if (auto code = OpenAnalyzer(cli, session))
        return *code;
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
    capture.sampling = SamplingSetting{setting.periodUs, setting.timeBase};

    AnswersInterrupt answersInterrupt(cli.env);
    CaptureRun run{cli, session, capture, samples, *format};
    if (o.until)
        return CaptureUntil(run, *until);
    if (o.count)
        return CaptureSeries(run);
    const TakenCapture taken = TakeCapture(run, o.timeoutS);
    if (taken.failed)
        return *taken.failed;
    return Deliver(run, taken.readBack, *o.output);
}

int ReadBackExitCode(const ReadBackResult& readBack, bool interrupted)
{
    if (interrupted)
        return EXIT_INTERRUPTED;
    return readBack.failedChunks.empty() ? EXIT_DONE : EXIT_INCOMPLETE;
}

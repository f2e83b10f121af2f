/*
 * Runs one capture on an open session and delivers it. TakeCapture starts the analyzer, polls its
 * state until idle, reads the samples back into the run's array, and copies them with the failed
 * chunks and the time into run.capture. Deliver saves that capture, or keeps it elsewhere when
 * saving fails, then reports how the read-back ended and picks the exit code. Both work on the
 * run's shared capture, so Deliver is called after TakeCapture for the same capture.
 */
#include "CaptureRun.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "CliMessages.h"
#include "FileChecks.h"
#include "FileCommands.h"
#include "KeptCapture.h"
#include "NumberText.h"
#include "SamplingArgument.h"

namespace {

constexpr int STATUS_POLL_MS = 20;
constexpr std::int64_t STATUS_MIN_PAUSE_MICROS = 200;
// A single failed status transfer is tolerated, and any answered one resets the count.
constexpr int STATUS_FAILURES_IN_ROW = 3;
constexpr double DEFAULT_TIMEOUT_EXTRA_S = 10;

// Polls the state until the analyzer is idle again; nullopt when it is, else the exit code.
// timeoutS bounds the wait (by default 10 s plus twice the sampling time); the end of a bound
// that is not the capture's own (capture --until's) is left to the caller to say.
std::optional<int> WaitUntilIdle(CliContext& cli, AnalyzerSession& session, double realPeriodUs,
                                 std::optional<double> timeoutS_, bool ownBound = true)
{
    // The time the analyzer needs for all SAMPLE_COUNT samples at the real period. It is 0 when
    // the rate is unknown.
    const double samplingS = realPeriodUs * SAMPLE_COUNT / 1e6;
    const double timeoutS = timeoutS_.value_or(CaptureWaitBoundS(realPeriodUs));
    Clock& clock = cli.env.clock;
    Console& console = cli.console;
    const std::int64_t start = clock.NowMicros();
    // Set at the first poll that sees sampling, so the progress counts from then, not from the
    // start.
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
        // A busy or missing state keeps the last known state for the messages.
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
            // With a sampling time of 0 the bar shows full, instead of dividing by zero.
            console.Progress(samplingS > 0 ? sampledS / samplingS : 1,
                             "sampling " + NumberText(sampledS, 3) + " s of " + NumberText(samplingS, 3) + " s");
        } else {
            console.Progress(0, lastState + " " + NumberText(elapsedS, 3) + " s (sampling will take " +
                                    NumberText(samplingS, 3) + " s)");
        }
        // Checked after the progress line, so the last state shown matches the error.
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
            // Goes negative once the expected end has passed. The clamp keeps the pause between
            // 200 µs and 20 ms: 5 ms left sleeps 5 ms, 0.1 ms or less sleeps 200 µs, and 1 s
            // sleeps 20 ms.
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
    // Kept first, so the line can say where the capture now is.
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

// 10 s plus twice the sampling time. A period of 0 gives 10 s.
double CaptureWaitBoundS(double realPeriodUs) { return DEFAULT_TIMEOUT_EXTRA_S + 2 * realPeriodUs * SAMPLE_COUNT / 1e6; }

TakenCapture TakeCapture(CaptureRun& run, std::optional<double> timeoutS, bool ownBound)
{
    CliContext& cli = run.cli;
    TakenCapture taken;
    // Only a vanished device ends here. Any other start failure is left to the state polling.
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
    // Taken once the analyzer is idle, before the read-back. capture --until counts blind time
    // from it.
    taken.samplingEndMicros = cli.env.clock.NowMicros();
    ReadBackHooks hooks;
    hooks.beforeChunk = [&cli](int bytesRead) {
        const int chunk = (bytesRead + READ_CHUNK_SIZE - 1) / READ_CHUNK_SIZE;
        // The fraction treats each byte read as one sample.
        cli.console.Progress(static_cast<double>(bytesRead) / SAMPLE_COUNT,
                             "reading back chunk " + std::to_string(chunk) + " of " + std::to_string(READ_CHUNK_COUNT));
    };
    hooks.stopRequested = [&cli] { return cli.Interrupted(); };
    taken.readBack = run.session.ReadBack(run.samples.data(), hooks);
    cli.console.EndProgress();
    // Copies the whole array even when chunks failed. The failed chunks are recorded alongside.
    run.capture.units.assign(run.samples.begin(), run.samples.end());
    run.capture.failedChunks = taken.readBack.failedChunks;
    run.capture.readBackAt = std::chrono::system_clock::now();
    return taken;
}

int Deliver(CaptureRun& run, const ReadBackResult& rb, const std::string& target)
{
    CliContext& cli = run.cli;
    const LogicData& capture = run.capture;
    // Saved even when the read-back ended early, so whatever came back is written or kept.
    const SaveResult saved = SaveOutput(cli, capture, run.format, &target);
    const std::string where = saved.Ok() ? (target == STDOUT_NAME ? std::string("standard output") : target)
                                         : KeepUnwritten(cli, capture, saved, target);
    // Two separate chains: a read-back ending and a Ctrl-C can both be reported.
    if (rb.end == ReadBackEnd::Disconnected)
        cli.console.Error("the analyzer was disconnected during the read-back");
    else if (rb.end == ReadBackEnd::TimedOut)
        cli.console.Error("the analyzer stopped answering during the read-back (" +
                          std::to_string(READBACK_TIMEOUTS_IN_ROW) + " chunk timeouts in a row)");
    if (rb.end == ReadBackEnd::Stopped)
        cli.console.Error("the read-back was interrupted");
    else if (cli.Interrupted())
        cli.console.Error("interrupted by Ctrl-C");
    // An incomplete capture is reported even when it was written. The success line appears only
    // for a whole, saved capture.
    if (!capture.failedChunks.empty())
        cli.console.Error("incomplete capture" + (where.empty() ? std::string() : " written to " + where) + ": " +
                          std::to_string(capture.failedChunks.size()) + " of " + std::to_string(READ_CHUNK_COUNT) +
                          " chunks failed: " + DescribeFailedChunks(capture.failedChunks));
    else if (saved.Ok())
        cli.console.Say("captured " + std::to_string(SAMPLE_COUNT) + " samples at " + RateText(capture.SampleRateHz()) +
                        " into " + where);
    // A failed write outranks the read-back's code unless Ctrl-C was pressed.
    if (!saved.Ok() && !cli.Interrupted())
        return EXIT_CANNOT_WRITE;
    return ReadBackExitCode(rb, cli.Interrupted());
}

int ReadBackExitCode(const ReadBackResult& readBack, bool interrupted)
{
    // Interruption outranks failed chunks. Otherwise any failed chunk makes the capture
    // incomplete.
    if (interrupted)
        return EXIT_INTERRUPTED;
    return readBack.failedChunks.empty() ? EXIT_DONE : EXIT_INCOMPLETE;
}

// capture --until and capture --count: one capture after another on the session opened once.
#include <chrono>
#include <thread>

#include "CaptureRun.h"
#include "FileChecks.h"
#include "SamplingArgument.h"

namespace {

// Used when --tries is not given.
constexpr int DEFAULT_TRIES = 100;
// How often a wait between the captures of a series looks for Ctrl-C.
constexpr std::int64_t INTERVAL_POLL_MICROS = 50'000;

double Seconds(std::int64_t micros) { return static_cast<double>(micros) / 1e6; }

}  // namespace

// Accepts exactly one '%', an optional '0', a width and 'd'. "run-%03d.sr" with 7 gives
// "run-007.sr", and "%3d" with 7 gives "  7". A name without '%', or with a second '%' after the
// 'd', gives nullopt. The width stops growing at 100, so a longer width leaves a digit where 'd'
// is expected and is refused.
std::optional<std::string> SeriesName(const std::string& name, int number)
{
    const std::size_t percent = name.find('%');
    if (percent == std::string::npos)
        return std::nullopt;
    std::size_t at = percent + 1;
    const bool zeros = at < name.size() && name[at] == '0';
    at += zeros;
    int width = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && width < 100)
        width = width * 10 + (name[at++] - '0');
    if (at >= name.size() || name[at] != 'd' || name.find('%', at) != std::string::npos)
        return std::nullopt;
    // A number longer than the width is kept whole, not cut.
    std::string digits = std::to_string(number);
    if (digits.size() < static_cast<std::size_t>(width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), zeros ? '0' : ' ');
    return name.substr(0, percent) + digits + name.substr(at + 1);
}

int CaptureUntil(CaptureRun& run, const SamplePattern& pattern)
{
    CliContext& cli = run.cli;
    const CliOptions& o = cli.options;
    Clock& clock = cli.env.clock;
    const int tries = o.tries.value_or(DEFAULT_TRIES);
    const std::int64_t begun = clock.NowMicros();
    // Counts read-back and pattern search time, while the analyzer is not sampling.
    std::int64_t blindMicros = 0;  // from the end of one capture's sampling to the next one's start
    std::optional<LogicData> last;  // the last whole capture, for --keep-last
    // Nothing is said when no capture was taken. A zero total gives 0 %, so the percentage never
    // divides by zero.
    auto report = [&](int taken) {
        if (taken == 0)
            return;
        const std::int64_t total = clock.NowMicros() - begun;
        cli.console.Note(std::to_string(taken) + (taken == 1 ? " capture" : " captures") + " taken in " +
                         NumberText(Seconds(total), 3) + " s; the analyzer was blind for " +
                         NumberText(Seconds(blindMicros), 3) + " s of them (" +
                         NumberText(total > 0 ? 100.0 * static_cast<double>(blindMicros) / static_cast<double>(total) : 0, 3) +
                         " %)");
    };
    // Writes only with --keep-last and a whole capture at hand. A failed write, or an interrupted
    // search, returns the delivery's code. Otherwise the search's own code, such as EXIT_NO_MATCH,
    // stands.
    auto keepLast = [&](int code) {
        if (!o.keepLast || !last)
            return code;
        cli.console.Note("writing the last whole capture, which does not hold the pattern (--keep-last)");
        run.capture = *last;
        const int delivered = Deliver(run, ReadBackResult{}, *o.output);
        return delivered == EXIT_CANNOT_WRITE || code == EXIT_INTERRUPTED ? delivered : code;
    };
    for (int taken = 1;; ++taken) {
        std::optional<double> waitS;
        if (o.timeoutS) {
            // The time left of the whole --timeout. At or below zero the search ends before
            // another capture starts.
            waitS = *o.timeoutS - Seconds(clock.NowMicros() - begun);
            if (*waitS <= 0) {
                cli.console.Error("no capture held the pattern within --timeout " + NumberText(*o.timeoutS) + " s (" +
                                  std::to_string(taken - 1) + " captures)");
                report(taken - 1);
                return keepLast(EXIT_NO_MATCH);
            }
        }
        // The capture's own bound stands unless the whole search's ends first.
        const double ownS = CaptureWaitBoundS(run.capture.RealPeriodUs());
        // For example, with a 12 s own bound and 5 s left, the capture waits only 5 s.
        // WaitUntilIdle then stays silent and the ending is worded as no match.
        const bool ownBound = !waitS || ownS <= *waitS;
        const TakenCapture t = TakeCapture(run, ownBound ? std::optional<double>(ownS) : waitS, ownBound);
        if (t.failed) {
            report(taken - 1);
            // A capture that ran out of the whole bound is no fault of the analyzer.
            if (*t.failed == EXIT_NO_ANSWER && !ownBound) {
                cli.console.Error("no capture held the pattern within --timeout " + NumberText(*o.timeoutS) + " s");
                return keepLast(EXIT_NO_MATCH);
            }
            return *t.failed == EXIT_INTERRUPTED ? keepLast(EXIT_INTERRUPTED) : *t.failed;
        }
        // A read-back that did not come whole ends the search; it is no answer either way.
        if (t.readBack.end != ReadBackEnd::Complete || !run.capture.Complete() || cli.Interrupted()) {
            report(taken);
            if (cli.Interrupted()) {
                cli.console.Error("interrupted by Ctrl-C during capture " + std::to_string(taken));
                return keepLast(EXIT_INTERRUPTED);
            }
            const bool gone = t.readBack.end == ReadBackEnd::Disconnected;
            cli.console.Error(gone ? "the analyzer was disconnected during the read-back of capture " + std::to_string(taken)
                                   : "capture " + std::to_string(taken) + " came back incomplete: " +
                                         DescribeFailedChunks(run.capture.failedChunks));
            return keepLast(gone ? EXIT_NO_ANALYZER : EXIT_INCOMPLETE);
        }
        if (const auto match = FirstMatchIn(run.capture, pattern)) {
            report(taken);
            // Recorded before Deliver so that the written file holds the match.
            run.capture.patternMatchAt = static_cast<std::uint64_t>(*match);
            const int code = Deliver(run, t.readBack, *o.output);
            cli.console.Say("the pattern holds at sample " + std::to_string(*match) + " of capture " +
                            std::to_string(taken));
            return code;
        }
        // Only a whole capture without a match is kept for --keep-last.
        last = run.capture;
        // Measured to this point, after the pattern search, so the blind time covers the read-back
        // and the search.
        blindMicros += clock.NowMicros() - t.samplingEndMicros;
        if (taken >= tries) {
            cli.console.Error("no capture held the pattern in " + std::to_string(tries) + " captures (--tries)");
            report(taken);
            return keepLast(EXIT_NO_MATCH);
        }
    }
}

// Capture k goes to SeriesName(output, k), or to the output name itself when that has no number,
// as is allowed for a count of 1. Start times are fixed from the beginning: capture k waits until
// begun + interval × (k−1). A slow capture does not push later ones back, and a capture already
// due starts at once.
int CaptureSeries(CaptureRun& run)
{
    CliContext& cli = run.cli;
    const CliOptions& o = cli.options;
    Clock& clock = cli.env.clock;
    const int count = *o.count;
    const std::int64_t begun = clock.NowMicros();
    int firstFailure = EXIT_DONE;
    for (int k = 1; k <= count; ++k) {
        if (k > 1 && o.intervalS) {
            const auto due = begun + static_cast<std::int64_t>(*o.intervalS * 1e6 * (k - 1));
            // Sleeps in slices of at most INTERVAL_POLL_MICROS so that Ctrl-C is noticed during a
            // long interval.
            while (clock.NowMicros() < due && !cli.Interrupted())
                std::this_thread::sleep_for(
                    std::chrono::microseconds(std::min(INTERVAL_POLL_MICROS, due - clock.NowMicros())));
            if (cli.Interrupted()) {
                cli.console.Error("interrupted by Ctrl-C after " + std::to_string(k - 1) + " of " +
                                  std::to_string(count) + " captures");
                return EXIT_INTERRUPTED;
            }
        }
        const std::string name = SeriesName(*o.output, k).value_or(*o.output);
        const TakenCapture t = TakeCapture(run, o.timeoutS);
        const int code = t.failed ? *t.failed : Deliver(run, t.readBack, name);
        // Ctrl-C ends the series even with --keep-going.
        if (code == EXIT_INTERRUPTED)
            return code;
        if (code != EXIT_DONE) {
            cli.console.Error("capture " + std::to_string(k) + " of " + std::to_string(count) + " (" + name +
                              ") failed" + (o.keepGoing && k < count ? "; the series goes on" : ""));
            if (!o.keepGoing)
                return code;
            // The first failure's code is the exit code. Later failures are only reported.
            if (firstFailure == EXIT_DONE)
                firstFailure = code;
        }
    }
    return firstFailure;
}

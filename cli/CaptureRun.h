#pragma once
// One capture after another on an open analyzer whose time base is set: start, poll until idle,
// read back. capture --until and --count repeat it; a single capture takes it once.
#include <optional>
#include <string>

#include "AnalyzerSession.h"
#include "CaptureFiles.h"
#include "CliContext.h"
#include "PatternSearch.h"

struct CaptureRun {
    CliContext& cli;
    AnalyzerSession& session;
    LogicData& capture;      // the read-back's samples land in its units
    SampleArray& samples;
    CaptureFormat format;
};

struct TakenCapture {
    std::optional<int> failed;  // the exit code when nothing was read back (after saying why)
    ReadBackResult readBack;
    std::int64_t samplingEndMicros = 0;  // when the analyzer was idle again, before the read-back
};

// How long a capture at this period may take to end without --timeout: 10 s plus twice its
// sampling time.
double CaptureWaitBoundS(double realPeriodUs);

// Starts a capture and reads it back into run.capture; the wait is bounded by timeoutS (by
// default 10 s plus twice the sampling time). A bound that is not the capture's own ends it with
// EXIT_NO_ANSWER and no line: the caller says which bound ended.
TakenCapture TakeCapture(CaptureRun& run, std::optional<double> timeoutS, bool ownBound = true);
// Writes the capture to target ("-": standard output), says what came of it and returns the
// capture's exit code; a capture that cannot be written there is kept elsewhere.
int Deliver(CaptureRun& run, const ReadBackResult& readBack, const std::string& target);

// How a capture whose read-back ended so ends: 130 whenever Ctrl-C came, whatever else went
// wrong, so that a script tells an interrupt from an analyzer's fault; 4 when chunks failed.
int ReadBackExitCode(const ReadBackResult& readBack, bool interrupted);

// capture --until: captures until one holds the pattern (within --tries and --timeout).
int CaptureUntil(CaptureRun& run, const SamplePattern& pattern);
// capture --count: a numbered series.
int CaptureSeries(CaptureRun& run);
// The name of capture `number` of a series: the one printf number in the name ("run-%03d.sr",
// "run-%d.sr") filled in; nullopt for a name without one, or with another % in it.
std::optional<std::string> SeriesName(const std::string& name, int number);

#pragma once
// tavrel-cli's commands on the analyzer: scan, status, memtest and capture, through the same
// AnalyzerSession as the window.
#include "AnalyzerSession.h"
#include "CliContext.h"

int RunScan(CliContext& cli);
int RunStatus(CliContext& cli);
int RunMemtest(CliContext& cli);
int RunCapture(CliContext& cli);

// How a capture whose read-back ended so ends: 130 whenever Ctrl-C came, whatever else went
// wrong, so that a script tells an interrupt from an analyzer's fault; 4 when chunks failed.
int ReadBackExitCode(const ReadBackResult& readBack, bool interrupted);

#pragma once
// tavrel-cli's commands on the analyzer: scan, status, memtest and capture, through the same
// AnalyzerSession as the window.
#include "AnalyzerSession.h"
#include "CliContext.h"

int RunScan(CliContext& cli);
int RunStatus(CliContext& cli);
int RunMemtest(CliContext& cli);
int RunCapture(CliContext& cli);


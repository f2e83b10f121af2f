#pragma once
// tavrel-cli's commands on capture files: info and convert, and the writing of an output that
// capture shares with them.
#include <optional>
#include <string>

#include "LogicData.h"
#include "LogicData.h"
#include "CliContext.h"
#include "CaptureFiles.h"

int RunInfo(CliContext& cli);
int RunConvert(CliContext& cli);

// The output of -o and --format, checked before any work: its format, or nullopt after saying why.
std::optional<CaptureFormat> CheckedOutput(CliContext& cli);
// --channel-names on a capture; nullopt when they fit, else the exit code after saying why.
// The same on logic data: up to one name per channel.
std::optional<int> ApplyChannelNames(CliContext& cli, LogicData& data);
// Writes the data to -o's file (or `to`, one of a series) or, for "-", to stdout, and says
// nothing: why not, when it failed.
SaveResult SaveOutput(CliContext& cli, const LogicData& data, CaptureFormat format, const std::string* to = nullptr);
// Writes the capture to -o's file or, for "-", to stdout; false after saying why.
// The same for logic data: every channel and sample.
bool WriteOutput(CliContext& cli, const LogicData& data, CaptureFormat format);

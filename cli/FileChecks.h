#pragma once
// What tavrel-cli checks about a file before it spends anything on it: an input must be a regular
// file (a FIFO would block, a device would never end) of a size that fits; an output's folder must
// exist and take a new file before the analyzer is asked for anything.
#include <cstdint>
#include <optional>
#include <string>

#include "CaptureFiles.h"

// Why path cannot be read as a capture file; nullopt when it can. With exactSize, a file of
// another size is refused without reading it.
std::optional<std::string> InputFileProblem(const std::string& path, std::optional<std::uintmax_t> exactSize = {});
// The same for a path that is there; one that is not (or cannot be looked at) is left to the
// reader to report.
std::optional<std::string> PresentFileProblem(const std::string& path, std::optional<std::uintmax_t> exactSize = {});

// "-" (standard output) for -o -.
inline constexpr const char* STDOUT_NAME = "-";
// "-" (standard input) for decode -, as sigrok-cli's -i - reads it.
inline constexpr const char* STDIN_NAME = "-";

// Why path cannot be written; nullopt when it can (or when it is "-").
std::optional<std::string> OutputFileProblem(const std::string& path);

struct OutputChoice {
    std::optional<CaptureFormat> format;
    std::string error;  // when format is empty
};
// The format of -o PATH and --format NAME: the name given wins; for "-" without one, VCD.
OutputChoice ChooseOutputFormat(const std::string& path, const std::optional<std::string>& formatName);

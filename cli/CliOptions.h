#pragma once
// tavrel-cli's command line: the command, its options (--option value, --option=value, -o value)
// and its arguments. Each command's options are one table in CliOptions.cpp, read through the
// option layer (OptionTable.h) and listed from there in the command's --help.
#include <optional>
#include <string>
#include <vector>

struct CliOptions {
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> period, frequency, sampleRate, output, format, channelNames;
    std::optional<double> timeoutS;
    // compare
    std::optional<std::string> decoders, annotations, channels, align, tolerance, junit;
    // capture's repeats: until a pattern holds, or a numbered series
    std::optional<std::string> until;
    std::optional<int> tries, count;
    std::optional<double> intervalS;
    bool keepLast = false;
    bool keepGoing = false;
    bool quiet = false;
    bool json = false;
};

enum class CommandLineEnd {
    Run,      // options holds the command to run
    Help,     // print the usage of options.command (the program's when empty), exit 0
    Version,  // print the version, exit 0
    Refused,  // error holds the one line, exit 1
};

struct ParsedCommandLine {
    CommandLineEnd end = CommandLineEnd::Run;
    CliOptions options;
    std::string error;
    // The words after "decode": that command reads them against its own table.
    std::vector<std::string> decodeArgs;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The commands, in the order --help lists them.
const std::vector<std::string>& CommandNames();

// The option lines of a command's --help (decode's are its own), or of the program's when the
// command is empty: written from the same tables the command line is read with.
std::string OptionLines(const std::string& command);

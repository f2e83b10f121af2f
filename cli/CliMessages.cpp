/*
 * Holds every help text and failure line of tavrel-cli. ProgramUsage puts the program head, the
 * option lines of every row and the tail with the exit codes together. CommandUsage puts a
 * command's head, its own option lines and its notes together, then a pointer to the program's
 * exit codes. The option lines come from OptionLines, so a help text lists exactly the rows that
 * the command's table names. The other functions each build one line from a connect result, a
 * transfer or a repeat's end.
 */
#include "CliMessages.h"

#include <cstdio>

#include <map>

#include "CliOptions.h"
#include "SamplingArgument.h"

namespace {

// Ends with the "Options" heading because ProgramUsage puts the option lines straight after it.
constexpr const char* PROGRAM_HEAD =
    "Usage: tavrel-cli [--quiet] COMMAND [OPTIONS] [ARGS]\n"
    "The command line of the Tavrel USB logic analyzer (USB 03eb:c7b4).\n"
    "\n"
    "Commands (tavrel-cli COMMAND --help shows each one's usage):\n"
    "  scan [--json]            analyzers on the bus: bus/device, and whether this user may open them\n"
    "  status [--json]          idle | returning data | armed | sampling | busy\n"
    "  memtest                  runs the memory test; exit 0 when the analyzer reports it finished\n"
    "  capture (--period VALUE | --frequency VALUE | --samplerate RATE) [--timeout SECONDS] -o FILE\n"
    "                           sets the time base, starts, waits until the analyzer is idle again,\n"
    "                           reads back and writes FILE (.sr, .vcd, .csv or .bin by its extension)\n"
    "  convert IN -o OUT        between the formats\n"
    "  info [--json] FILE       samples, rate, operator's period, time base, channel names, failed chunks\n"
    "  decode FILE -P DECODER...  protocol annotations of a capture file, or of standard input with -\n"
    "                           (decode --list: the decoders)\n"
    "  compare GOLDEN NEW       two captures edge by edge (or decoded, with -P); exit 0 alike, 5 not\n"
    "\n"
    "Options (--option VALUE or --option=VALUE):\n";
// Printed after the option lines and a blank line; its exit code numbers are plain text and follow
// nothing in the code.
constexpr const char* PROGRAM_TAIL =
    "The analyzer takes a period of 0.16 us to 43.52 ms; when its timer cannot sample at the value\n"
    "asked, a line says at which rate it will.\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  bad usage or value, or a file that cannot be read or written (standard output too:\n"
    "     \"write error: REASON\" on a full disk or a closed pipe)\n"
    "  2  no analyzer, no permission to open it, in use by another program, or disconnected\n"
    "  3  the analyzer did not answer within the bounds (or refused the time base)\n"
    "  4  the capture is incomplete: the file is still written and says which chunks failed\n"
    "  5  compare: the captures differ\n"
    "  6  capture --until: no capture held the pattern within --tries or --timeout\n"
    "  130  interrupted by Ctrl-C (a capture being read back still writes what arrived)\n";

// Each command's usage and what it does; its option lines come from its table, then the notes.
struct CommandText {
    // Text before the option lines, ending in a newline so the first option line starts fresh.
    const char* head;
    // Text after the option lines; an empty string adds nothing before the closing exit-code line.
    const char* notes;
};
// decode has no entry, so CommandUsage returns nullopt for it and decode --help is answered by the
// decoder command's own help.
const std::map<std::string, CommandText> COMMAND_USAGE = {
    {"scan",
     {"Usage: tavrel-cli scan [--json]\n"
      "Lists the analyzers (USB 03eb:c7b4) on the buses: bus/device, device node, and whether this\n"
      "user may open them. Exit 2 when there is none.\n",
      "With --json: {\"analyzers\": [{\"bus\", \"device\", \"node\", \"may_open\"}, ...]}\n"}},
    {"status",
     {"Usage: tavrel-cli status [--json]\n"
      "Prints the analyzer's state: idle, returning data, armed, sampling, or busy.\n",
      "With --json: {\"state\": NAME, \"code\": the state byte or null when busy}\n"}},
    {"memtest",
     {"Usage: tavrel-cli memtest\n"
      "Runs the analyzer's memory test; exit 0 when the analyzer reports it finished, 3 when not.\n",
      ""}},
    {"capture",
     {"Usage: tavrel-cli capture (--period VALUE | --frequency VALUE | --samplerate RATE)\n"
      "                          [--timeout SECONDS] [--channel-names NAME,...]\n"
      "                          [--format sr|vcd|csv|bin] -o FILE\n"
      "                          [--until PATTERN [--tries N] [--keep-last]\n"
      "                           | --count N [--interval SECONDS] [--keep-going]]\n"
      "Sets the time base, starts a capture of 32768 samples, waits until the analyzer is idle again,\n"
      "reads it back and writes FILE. The output's folder and format are checked before anything is sent.\n"
      "The analyzer takes a period of 0.16 us to 43.52 ms, a frequency or rate of 22.98 Hz to 6.25 MHz;\n"
      "up to 8 channel names, of D1..D8.\n",
      "A capture that cannot be written to FILE is kept in the capture history\n"
      "($XDG_DATA_HOME/tavrel/captures/) or beside FILE; one line says where (exit 1).\n"
      "Ctrl-C stops the capture (exit 130); during the read-back what arrived is still written.\n"
      "--until PATTERN captures again and again until one holds the pattern, writes that one (its\n"
      "file records the sample, as info shows) and says at which sample it matched, how many captures were taken and how long the analyzer was\n"
      "blind between them; exit 6 when none matched within --tries or --timeout (the bound on all).\n"
      "--count N writes a series, -o run-%03d.sr naming each by its number from 1; a capture that\n"
      "fails ends it, or with --keep-going is skipped and the series ends with its exit code.\n"}},
    {"compare",
     {"Usage: tavrel-cli compare [-P DECODER... [-A ...]] [--channels NAME,...]\n"
      "                          [--align first-edge|pattern:PATTERN] [--tolerance SAMPLES|TIME]\n"
      "                          [--json] [--junit FILE] GOLDEN NEW\n"
      "Compares two capture files (either may be - for standard input): on each channel both have\n"
      "by name the edges are matched in order and must lie within the tolerance (0 by default);\n"
      "the first difference is printed with the channel, the sample and time in both, and the\n"
      "expected and found level. Files of other rates are compared in time. With -P the decoders'\n"
      "annotations are compared instead (row, text, start within the tolerance) and the differences\n"
      "are listed as - and + lines with one annotation of context. Exit 0 alike, 5 different.\n",
      "With --json: {\"golden\", \"new\", \"mode\", \"channels\", \"compared_in_time\",\n"
      "\"tolerance_samples\", \"difference\" or \"annotations\" and \"listing\", \"equal\", \"summary\"}\n"}},
    {"convert",
     {"Usage: tavrel-cli convert IN -o OUT [--format sr|vcd|csv|bin] [--channel-names NAME,...]\n"
      "Reads a .sr or .vcd file and writes it in the format of OUT's extension (or --format),\n"
      "with up to one name per channel.\n",
      ""}},
    {"info",
     {"Usage: tavrel-cli info [--json] FILE\n"
      "Prints a capture file's samples, channels, sample rate (\"unknown\" when the file has none),\n"
      "the operator's period, the time base, the channel names, when it was read back and the\n"
      "chunks of the read-back that failed.\n",
      "With --json: {\"file\", \"samples\", \"channels\", \"sample_rate_hz\", \"period_us\",\n"
      "\"operator_period_us\", \"time_base\", \"channel_names\", \"read_back_at\", \"failed_chunks\",\n"
      "\"warnings\"}\n"}},
};

}  // namespace

// The empty command matches no table in CliOptions, so OptionLines lists every option row here,
// --version included.
std::string ProgramUsage() { return PROGRAM_HEAD + OptionLines("") + "\n" + PROGRAM_TAIL; }

std::optional<std::string> CommandUsage(const std::string& command)
{
    const auto it = COMMAND_USAGE.find(command);
    // Unknown commands and decode end here; RunCliCommand's callers use the nullopt to choose the
    // program's help instead.
    if (it == COMMAND_USAGE.end())
        return std::nullopt;
    // Each command's help closes with the same line, since the exit codes are listed only in the
    // program's help.
    return it->second.head + OptionLines(command) + it->second.notes + "Exit codes: tavrel-cli --help.\n";
}

std::string UsageError(const std::string& message, const std::string& command)
{
    // ("no command given", "") gives "no command given (see tavrel-cli --help)"; with "capture" it
    // gives "... (see tavrel-cli capture --help)".
    return message + " (see tavrel-cli " + (command.empty() ? "" : command + " ") + "--help)";
}

std::string NoAnalyzerText() { return "no analyzer (USB 03eb:c7b4) found on the USB buses"; }

std::string OpenFailureText(const ConnectResult& r)
{
    switch (r.outcome) {
    case OpenOutcome::NotFound:
        return NoAnalyzerText();
    // The device node is named so that the user can check its permissions after installing the
    // rule.
    case OpenOutcome::NoPermission:
        return "no permission to open the analyzer at " + r.deviceNode + ": install the udev rule " + UDEV_RULE +
               " (see README, Device permissions) and plug the analyzer in again";
    case OpenOutcome::InUse:
        return "the analyzer is in use by another program";
    // OpenFailed, and Connected should a caller pass it, get the generic line; the USB error's
    // name is appended only when the error is not 0.
    case OpenOutcome::OpenFailed:
    case OpenOutcome::Connected:
        break;
    }
    return "cannot open the analyzer at " + r.deviceNode +
           (r.error != 0 ? " (" + UsbErrorName(r.error) + ")" : std::string());
}

std::string DisconnectedText(const std::string& during) { return "the analyzer was disconnected during " + during; }

std::string TransferText(const Transfer& t)
{
    // A failed transfer gives the error's name with its number in parentheses; a transfer that did
    // not fail gives its byte count, as "64 bytes".
    return t.Failed() ? UsbErrorName(t.error) + " (" + std::to_string(t.error) + ")" : std::to_string(t.count) + " bytes";
}

std::string RepeatEndText(const RepeatOutcome& r, const RepeatBound& bound)
{
    // Any end other than FailuresInRow is reported as the time limit; the limit is in
    // microseconds, so 2500000 is handed to NumberText as 2.5.
    return r.end == RepeatEnd::FailuresInRow ? std::to_string(bound.maxFailedInRow) + " failed transfers in a row"
                                             : "the time limit of " + NumberText(bound.timeLimitMicros / 1e6) + " s";
}

// The trailing underscore is there because while is a keyword.
std::string InterruptedText(const std::string& while_) { return "interrupted " + while_; }

std::string Hex(int value, int digits)
{
    char text[16];
    // "%0*x" takes the width from digits and pads with zeros, so Hex(0x3eb, 4) gives "03eb"; the
    // buffer holds 15 characters, and snprintf cuts anything longer.
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

#include "CliMessages.h"

#include <map>

#include "SamplingArgument.h"

const char* const PROGRAM_USAGE =
    "Usage: tavrel-cli [--quiet] COMMAND [OPTIONS] [ARGS]\n"
    "The command line of the Tavrel USB logic analyzer (USB 03eb:c7b4).\n"
    "\n"
    "Commands (tavrel-cli COMMAND --help shows each one's usage):\n"
    "  scan [--json]            analyzers on the bus: bus/device, and whether this user may open them\n"
    "  status [--json]          idle | returning data | armed | sampling | busy\n"
    "  memtest                  runs the memory test; exit 0 when the analyzer reports it finished\n"
    "  capture (--period VALUE | --frequency VALUE) [--timeout SECONDS] -o FILE\n"
    "                           sets the time base, starts, waits until the analyzer is idle again,\n"
    "                           reads back and writes FILE (.sr, .vcd, .csv or .bin by its extension)\n"
    "  convert IN -o OUT        between the formats\n"
    "  info [--json] FILE       samples, rate, operator's period, time base, channel names, failed chunks\n"
    "  decode FILE -P DECODER...  protocol annotations of a capture file (decode --list: the decoders)\n"
    "\n"
    "Values:\n"
    "  --period VALUE[ns|us|ms|s]         without a unit in us: 0.66, 2us, 10ms\n"
    "  --frequency VALUE[Hz|k|kHz|M|MHz]  without a unit in kHz: 250, 500k, 1M, 1.5MHz (m is refused)\n"
    "  The analyzer takes a period of 0.16 us to 43.52 ms; when its timer cannot sample at the value\n"
    "  asked, a line says at which rate it will.\n"
    "\n"
    "Options (--option VALUE or --option=VALUE):\n"
    "  -o, --output FILE        the file to write; - writes it to stdout (VCD unless --format says)\n"
    "  --format sr|vcd|csv|bin  the format of the output, for -o - or a name without its extension\n"
    "  --channel-names NAME,NAME,...  names of D1..D8, for capture and convert\n"
    "  --timeout SECONDS        how long capture waits for the trigger and the sampling\n"
    "                           (default: 10 s plus twice the sampling time)\n"
    "  --json                   scan, status and info print one JSON object (keys: man tavrel-cli)\n"
    "  -q, --quiet              print nothing but errors\n"
    "  -h, --help               show this text, or a command's usage after the command\n"
    "  --version                show the version\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  bad usage or value, or a file that cannot be read or written (standard output too:\n"
    "     \"write error: REASON\" on a full disk or a closed pipe)\n"
    "  2  no analyzer, no permission to open it, in use by another program, or disconnected\n"
    "  3  the analyzer did not answer within the bounds (or refused the time base)\n"
    "  4  the capture is incomplete: the file is still written and says which chunks failed\n"
    "  130  interrupted by Ctrl-C (a capture being read back still writes what arrived)\n";

namespace {

const std::map<std::string, std::string> COMMAND_USAGE = {
    {"scan",
     "Usage: tavrel-cli scan [--json]\n"
     "Lists the analyzers (USB 03eb:c7b4) on the buses: bus/device, device node, and whether this\n"
     "user may open them. Exit 2 when there is none.\n"
     "  --json     one object: {\"analyzers\": [{\"bus\", \"device\", \"node\", \"may_open\"}, ...]}\n"},
    {"status",
     "Usage: tavrel-cli status [--json]\n"
     "Prints the analyzer's state: idle, returning data, armed, sampling, or busy.\n"
     "  --json     one object: {\"state\": NAME, \"code\": the state byte or null when busy}\n"},
    {"memtest",
     "Usage: tavrel-cli memtest\n"
     "Runs the analyzer's memory test; exit 0 when the analyzer reports it finished, 3 when not.\n"},
    {"capture",
     "Usage: tavrel-cli capture (--period VALUE | --frequency VALUE) [--timeout SECONDS]\n"
     "                          [--channel-names NAME,...] [--format sr|vcd|csv|bin] -o FILE\n"
     "Sets the time base, starts a capture of 32768 samples, waits until the analyzer is idle again,\n"
     "reads it back and writes FILE. The output's folder and format are checked before anything is sent.\n"
     "  --period VALUE[ns|us|ms|s]         0.16 us to 43.52 ms; without a unit in us\n"
     "  --frequency VALUE[Hz|k|kHz|M|MHz]  22.98 Hz to 6.25 MHz; without a unit in kHz (m is refused)\n"
     "  --timeout SECONDS        above 0; default 10 s plus twice the sampling time\n"
     "  --channel-names NAME,... up to 8 names of D1..D8; an empty one keeps the default\n"
     "  -o, --output FILE        .sr, .vcd, .csv or .bin by its extension; - for stdout (VCD by default)\n"
     "  --format sr|vcd|csv|bin  the format, where the name does not say it\n"
     "A capture that cannot be written to FILE is kept in the capture history\n"
     "($XDG_DATA_HOME/tavrel/captures/) or beside FILE; one line says where (exit 1).\n"
     "Ctrl-C stops the capture (exit 130); during the read-back what arrived is still written.\n"},
    {"convert",
     "Usage: tavrel-cli convert IN -o OUT [--format sr|vcd|csv|bin] [--channel-names NAME,...]\n"
     "Reads a .sr or .vcd file and writes it in the format of OUT's extension (or --format).\n"
     "  -o, --output OUT         the file to write; - for stdout (VCD by default)\n"
     "  --format sr|vcd|csv|bin  the format, where the name does not say it\n"
     "  --channel-names NAME,... up to one name per channel (D1, D2, ...); an empty one keeps the file's\n"},
    {"info",
     "Usage: tavrel-cli info [--json] FILE\n"
     "Prints a capture file's samples, channels, sample rate (\"unknown\" when the file has none),\n"
     "the operator's period, the time base, the channel names, when it was read back and the\n"
     "chunks of the read-back that failed.\n"
     "  --json     one object: {\"file\", \"samples\", \"channels\", \"sample_rate_hz\", \"period_us\",\n"
     "             \"operator_period_us\", \"time_base\", \"channel_names\", \"read_back_at\",\n"
     "             \"failed_chunks\", \"warnings\"}\n"},
};

}  // namespace

std::optional<std::string> CommandUsage(const std::string& command)
{
    const auto it = COMMAND_USAGE.find(command);
    if (it == COMMAND_USAGE.end())
        return std::nullopt;
    return it->second + "Exit codes: tavrel-cli --help.\n";
}

std::string UsageError(const std::string& message, const std::string& command)
{
    return message + " (see tavrel-cli " + (command.empty() ? "" : command + " ") + "--help)";
}

std::string NoAnalyzerText() { return "no analyzer (USB 03eb:c7b4) found on the USB buses"; }

std::string OpenFailureText(const ConnectResult& r)
{
    switch (r.outcome) {
    case OpenOutcome::NotFound:
        return NoAnalyzerText();
    case OpenOutcome::NoPermission:
        return "no permission to open the analyzer at " + r.deviceNode + ": install the udev rule " + UDEV_RULE +
               " (see README, Device permissions) and plug the analyzer in again";
    case OpenOutcome::InUse:
        return "the analyzer is in use by another program";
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
    return t.Failed() ? UsbErrorName(t.error) + " (" + std::to_string(t.error) + ")" : std::to_string(t.count) + " bytes";
}

std::string RepeatEndText(const RepeatOutcome& r, const RepeatBound& bound)
{
    return r.end == RepeatEnd::FailuresInRow ? std::to_string(bound.maxFailedInRow) + " failed transfers in a row"
                                             : "the time limit of " + NumberText(bound.timeLimitMicros / 1e6) + " s";
}

std::string InterruptedText(const std::string& while_) { return "interrupted " + while_; }

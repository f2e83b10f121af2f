/*
 * Describes every option once, each with a setter that writes its value into a CliOptions, and
 * lists by name which options each command takes. ParseCommandLine reads the words against the
 * full table, with the first operand becoming the command and everything after decode left to it.
 * It then settles help, version, a missing or unknown command and options the command does not
 * take, in that order, keeping only the first error. OptionLines builds help text from the same
 * rows, bound to a CliOptions that is thrown away.
 */
#include "CliOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "OptionTable.h"

namespace {

// "--timeout" takes a number of seconds above 0 that is finite.
std::optional<double> Seconds(const std::string& text)
{
    char* end = nullptr;
    // strtod skips leading spaces and accepts forms such as "1e3"; end not at the terminator
    // refuses trailing text such as "5s".
    const double s = std::strtod(text.c_str(), &end);
    // The empty check is needed because strtod on "" leaves end at its terminator; !(s > 0) also
    // refuses 0 and negatives.
    if (text.empty() || *end != '\0' || !std::isfinite(s) || !(s > 0))
        return std::nullopt;
    return s;
}

// "--tries" and "--count" take a whole number from 1 on.
std::optional<int> Count(const std::string& text)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // strtol's overflow result lies far above 1000000, so an overlong number is refused too, and
    // the bound keeps the cast to int exact.
    if (text.empty() || *end != '\0' || n < 1 || n > 1000000)
        return std::nullopt;
    return static_cast<int>(n);
}

// What an option sets: its value kept as typed, or a flag.
auto Keep(std::optional<std::string>& into)
{
    // The comma operator stores the value and returns an empty string, which the reader takes as
    // "no error"; the lambda holds a reference into the CliOptions, so it must not outlive it.
    return [&into](const std::string& value) { return into = value, std::string(); };
}
auto Raise(bool& flag)
{
    // A flag ignores its value and only sets the bool.
    return [&flag](const std::string&) { return flag = true, std::string(); };
}

// Every option of the program, each named once; the commands' tables list them by name.
struct Rows {
    // Each row gives the long name, a short letter (0 for none), the value's name (nullptr for a
    // flag), its help with \n for continued lines, and its setter. help and version have no
    // setter: ParseCommandLine looks for them through words.Given.
    explicit Rows(CliOptions& o)
        : all{
              {"period", 0, "VALUE", "VALUE[ns|us|ms|s], without a unit in us: 0.66, 2us, 10ms", Keep(o.period)},
              {"frequency", 0, "VALUE",
               "VALUE[Hz|k|kHz|M|MHz], without a unit in kHz: 250, 500k, 1M, 1.5MHz\n(m is refused)",
               Keep(o.frequency)},
              {"samplerate", 0, "RATE",
               "RATE[Hz|k|kHz|M|MHz] as sigrok-cli takes it, without a unit in Hz:\n1000000, 250k, 1M, 100kHz",
               Keep(o.sampleRate)},
              {"timeout", 0, "SECONDS",
               "how long capture waits for the trigger and the sampling, above 0\n(default: 10 s plus twice the sampling time)",
               [&o](const std::string& value) {
                   // A refused value leaves timeoutS empty and returns the message, which becomes
                   // the parse error through OptionErrorText.
                   o.timeoutS = Seconds(value);
                   return o.timeoutS ? std::string() : "--timeout needs a number of seconds above 0, not '" + value + "'";
               }},
              {"channel-names", 0, "NAME,...", "names of the channels in order (D1, D2, ...); an empty one keeps its name",
               Keep(o.channelNames)},
              {"format", 0, "sr|vcd|csv|bin", "the format of the output, for -o - or a name without its extension",
               Keep(o.format)},
              {"output", 'o', "FILE",
               "the file to write: .sr, .vcd, .csv or .bin by its extension;\n- writes it to stdout (VCD unless --format says)",
               Keep(o.output)},
              {"protocol-decoders", 'P', "DECODER[:OPTION=VALUE...][,DECODER...]",
               "compare the decoders' annotations instead of the samples, as decode -P", Keep(o.decoders)},
              {"protocol-decoder-annotations", 'A', "DECODER[=CLASS|ROW[:...]],...",
               "only these annotation classes or rows, as decode -A", Keep(o.annotations)},
              {"channels", 0, "NAME,...", "compare only these channels, by the files' names", Keep(o.channels)},
              {"align", 0, "first-edge|pattern:P",
               "line the captures up at their first edge on the compared channels, or at\n"
               "the first match of a pattern (D1=rise,D6=1; 0, 1, x, rise, fall)",
               Keep(o.align)},
              {"tolerance", 0, "SAMPLES|TIME", "how far apart matching edges may be: samples (2) or a time (1us)",
               Keep(o.tolerance)},
              {"junit", 0, "FILE", "also write a JUnit XML report to FILE", Keep(o.junit)},
              {"until", 0, "PATTERN",
               "capture again until a capture holds the pattern (D1=rise,D6=1);\n"
               "--timeout is then the bound on all of them",
               Keep(o.until)},
              {"tries", 0, "N", "at most N captures for --until (default 100)",
               [&o](const std::string& value) {
                   o.tries = Count(value);
                   return o.tries ? std::string() : "--tries needs a number of captures from 1, not '" + value + "'";
               }},
              {"keep-last", 0, nullptr, "with --until: write the last capture when none matched", Raise(o.keepLast)},
              {"count", 0, "N", "a series of N captures; -o names them with %0Nd (run-%03d.sr)",
               [&o](const std::string& value) {
                   // Shares Count's range of 1 to 1000000 with --tries.
                   o.count = Count(value);
                   return o.count ? std::string() : "--count needs a number of captures from 1, not '" + value + "'";
               }},
              {"interval", 0, "SECONDS", "with --count: the time from one capture's start to the next's",
               [&o](const std::string& value) {
                   o.intervalS = Seconds(value);
                   return o.intervalS ? std::string() : "--interval needs a number of seconds above 0, not '" + value + "'";
               }},
              {"keep-going", 0, nullptr, "with --count: a capture that fails is reported and skipped",
               Raise(o.keepGoing)},
              {"json", 0, nullptr, "one JSON object (its keys: man tavrel-cli)", Raise(o.json)},
              {"quiet", 'q', nullptr, "print nothing but errors", Raise(o.quiet)},
              {"help", 'h', nullptr, "show this text, or a command's usage after the command", {}},
              {"version", 0, nullptr, "show the version", {}},
          }
    {
    }
    const OptionRow& Named(const std::string& name) const
    {
        // The result of find_if is dereferenced unchecked, so every name in COMMAND_OPTIONS and
        // EVERY_COMMAND must be some row's longName.
        return *std::find_if(all.begin(), all.end(), [&](const OptionRow& row) { return name == row.longName; });
    }
    std::vector<OptionRow> all;
};

// Which options each command takes, in the order its --help lists them. --quiet and --help go
// with every command; decode reads its own options (DecodeCommand.cpp).
const std::map<std::string, std::vector<std::string>> COMMAND_OPTIONS = {
    {"scan", {"json"}},
    {"status", {"json"}},
    {"memtest", {}},
    {"capture",
     {"period", "frequency", "samplerate", "timeout", "channel-names", "format", "output", "until", "tries",
      "keep-last", "count", "interval", "keep-going"}},
    {"compare",
     {"protocol-decoders", "protocol-decoder-annotations", "channels", "align", "tolerance", "json", "junit"}},
    {"convert", {"output", "format", "channel-names"}},
    {"info", {"json"}},
};
// Appended after each command's own options, so they are listed last in its help.
const std::vector<std::string> EVERY_COMMAND = {"quiet", "help"};

std::vector<OptionRow> TableOf(const Rows& rows, const std::string& command)
{
    std::vector<OptionRow> table;
    const auto it = COMMAND_OPTIONS.find(command);
    // The empty command, decode and any unknown name get every row; OptionLines("") relies on this
    // for the program's help.
    if (it == COMMAND_OPTIONS.end())
        return rows.all;
    for (const std::string& name : it->second)
        table.push_back(rows.Named(name));
    for (const std::string& name : EVERY_COMMAND)
        table.push_back(rows.Named(name));
    return table;
}

bool Takes(const std::string& command, const std::string& option)
{
    // at() throws for a name with no table; ParseCommandLine calls this only for known commands
    // other than decode, and all of those are keys.
    const auto& takers = COMMAND_OPTIONS.at(command);
    return std::find(takers.begin(), takers.end(), option) != takers.end() ||
           std::find(EVERY_COMMAND.begin(), EVERY_COMMAND.end(), option) != EVERY_COMMAND.end();
}

}  // namespace

const std::vector<std::string>& CommandNames()
{
    // decode is known here though it has no option table, which is why ParseCommandLine checks it
    // on its own.
    static const std::vector<std::string> names{"scan", "status", "memtest", "capture", "convert", "info", "decode", "compare"};
    return names;
}

std::string OptionLines(const std::string& command)
{
    // The setters bind to this object and are never run; only the rows' text is used.
    CliOptions unused;
    return OptionHelp(TableOf(Rows(unused), command));
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    CliOptions& o = parsed.options;
    // The setters write into parsed.options, so reading the words fills the result directly.
    const Rows rows(o);
    // Options stand before or after the command; the command's own table decides which it takes.
    // Everything after "decode" is that command's to read.
    OptionReading reading;
    // Called for operands: the first becomes the command and later ones return false. Returning
    // true for decode leaves every word after it in words.rest.
    reading.stopAfter = [&o](const std::string& word) {
        if (!o.command.empty())
            return false;
        o.command = word;
        return word == "decode";
    };
    OptionWords words = ReadOptionWords(rows.all, args, reading);
    parsed.decodeArgs = std::move(words.rest);
    // The command word was read as the first operand, so it is removed before the rest become
    // positional arguments.
    if (!o.command.empty())
        words.operands.erase(words.operands.begin());
    o.positional = std::move(words.operands);
    parsed.error = OptionErrorText(words.error);

    const auto& commands = CommandNames();
    const bool knownCommand = std::find(commands.begin(), commands.end(), o.command) != commands.end();
    // Help is answered even when reading failed or an option does not belong; an unknown command
    // is cleared so that the program's help is shown.
    if (words.Given("help")) {
        parsed.end = CommandLineEnd::Help;
        if (!knownCommand)
            o.command.clear();
        return parsed;
    }
    // With a command given, --version is not answered here but refused in the loop below as
    // standing alone.
    if (words.Given("version") && o.command.empty()) {
        parsed.end = CommandLineEnd::Version;
        return parsed;
    }
    // An error from reading the words is kept ahead of any found here.
    if (parsed.error.empty()) {
        if (o.command.empty())
            parsed.error = "no command given";
        else if (!knownCommand)
            parsed.error = "unknown command '" + o.command + "'";
        else
            for (const OptionRow* option : words.given) {
                const std::string name = option->longName;
                if (name == "version")
                    parsed.error = "--version stands alone";
                else if (o.command != "decode" && !Takes(o.command, name))
                    parsed.error = o.command + " takes no option --" + name;
                else if (o.command == "decode" && name != "quiet")
                    parsed.error = "decode takes no option --" + name;
                if (!parsed.error.empty())
                    break;
            }
    }
    // Run only when no check above set an error; otherwise the command line is refused with that
    // one message.
    parsed.end = parsed.error.empty() ? CommandLineEnd::Run : CommandLineEnd::Refused;
    return parsed;
}

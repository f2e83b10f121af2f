#include "DecodeCommand.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>

#include "Console.h"
#include "FileChecks.h"
#include "OptionTable.h"
#include "SamplingArgument.h"
#include "SamplingMath.h"
#include "Units.h"
#include "DecoderCatalog.h"
#include "DecodeRun.h"
#include "ExitCodes.h"
#include "CaptureFiles.h"
#include "ChannelMap.h"

namespace {

constexpr const char* USAGE =
    "usage: tavrel-cli decode (FILE | -i FILE | -) -P DECODER[:OPTION=VALUE...][:CHANNEL=NAME...][,DECODER...]\n"
    "                  [-A DECODER[=CLASS|ROW[:...]],...] [--protocol-decoder-samplenum]\n"
    "                  [--samplerate HZ]   (HZ is needed for raw samples, a .bin file)\n"
    "       tavrel-cli decode --list | --help\n";
constexpr const char* ABOUT =
    "Prints the protocol decoders' annotations of a capture file (.sr, .vcd, or the raw bytes of a\n"
    ".bin with --samplerate), one per line as sigrok-cli prints them. FILE - reads the capture from\n"
    "standard input (what capture -o - writes: a VCD, a session, or raw bytes with --samplerate).\n";
constexpr const char* EXIT_CODES =
    "Exit codes: 0 done; 1 bad usage, a file that cannot be read, a decoder that failed, or\n"
    "standard output that cannot be written;\n"
    "130 interrupted by Ctrl-C.\n";

// A raw file holds the analyzer's samples, so its rate is at most the analyzer's fastest: one
// sample each MIN_PERIOD_US.
constexpr double MAX_RAW_RATE_HZ = 1e6 / MIN_PERIOD_US;
constexpr double MIN_RAW_RATE_HZ = 1;

struct DecodeArgs {
    std::vector<std::string> files;  // one, given as an argument or with -i; "-" for standard input
    std::string decoders;
    std::string annotations;
    bool sampleNumbers = false;
    std::optional<double> sampleRateHz;
    bool help = false;
    bool list = false;
};

// "1500000", "1.5M", "1500k", "1.5MHz": Hz as sigrok-cli reads a rate; nullopt outside the bounds.
std::optional<double> RateHz(const std::string& text)
{
    const ParsedValue rate = ParseQuantity(text, Quantity::Rate);
    if (!rate.Ok() || !(rate.value >= MIN_RAW_RATE_HZ && rate.value <= MAX_RAW_RATE_HZ))
        return std::nullopt;
    return rate.value;
}

std::string RateNeeded()
{
    return "--samplerate needs a rate of " + RateText(MIN_RAW_RATE_HZ) + " to " + RateText(MAX_RAW_RATE_HZ) +
           ", such as 1500000 or 1.5M";
}

// The command's options, each named once; its --help lists them from here.
std::vector<OptionRow> DecodeOptions(DecodeArgs& parsed)
{
    auto keep = [](std::string& into) { return [&into](const std::string& value) { return into = value, std::string(); }; };
    auto raise = [](bool& flag) { return [&flag](const std::string&) { return flag = true, std::string(); }; };
    return {
        {"protocol-decoders", 'P', "DECODER[:OPTION=VALUE...][:CHANNEL=NAME...][,DECODER...]",
         "the decoder and those stacked on it; channels by the file's names\n"
         "(D1..D8 for raw samples); without any, mapped by name as in the window,\n"
         "then the rest by their order as sigrok-cli maps them",
         keep(parsed.decoders)},
        {"protocol-decoder-annotations", 'A', "DECODER[=CLASS|ROW[:...]],...", "only these annotation classes or rows",
         keep(parsed.annotations)},
        {"protocol-decoder-samplenum", 0, nullptr, "each line starts with its first and last sample number",
         raise(parsed.sampleNumbers)},
        {"samplerate", 0, "HZ",
         "the rate of raw samples, or of a file without one, in Hz (1 to 6250000,\n"
         "the analyzer's fastest; 1500000, 1.5M, 1500k)",
         [&parsed](const std::string& value) {
             parsed.sampleRateHz = RateHz(value);
             return parsed.sampleRateHz ? std::string() : RateNeeded() + ", not '" + value + "'";
         }},
        {"input-file", 'i', "FILE", "the capture file, as sigrok-cli takes it; - reads standard input",
         [&parsed](const std::string& value) { return parsed.files.push_back(value), std::string(); }},
        {"list", 0, nullptr,
         "the installed decoders: id and name, one per line; a decoder that\n"
         "hangs (5 s) or crashes while it loads is left out and named on stderr",
         raise(parsed.list)},
        {"help", 'h', nullptr, "this text", {}},
    };
}

// What a value left out is, where the option layer's "needs a value" says too little.
std::string MissingValueText(const OptionError& error)
{
    if (error.name == "-P" || error.name == "--protocol-decoders")
        return "-P needs a protocol decoder";
    if (error.name == "-A" || error.name == "--protocol-decoder-annotations")
        return "-A needs a list of annotations";
    if (error.name == "--samplerate")
        return RateNeeded();
    return OptionErrorText(error);
}

// False, with the one line that says why, when the words do not make a command.
bool ParseArgs(const std::vector<std::string>& words, DecodeArgs& parsed, std::string& error)
{
    const std::vector<OptionRow> table = DecodeOptions(parsed);
    const OptionWords read = ReadOptionWords(table, words);
    // --help wins over anything else on the line.
    if (read.Given("help")) {
        parsed.help = true;
        return true;
    }
    if (!read.Ok()) {
        error = read.error.kind == OptionError::Kind::MissingValue ? MissingValueText(read.error) : OptionErrorText(read.error);
        return false;
    }
    parsed.files.insert(parsed.files.end(), read.operands.begin(), read.operands.end());
    if (parsed.list)
        return true;
    if (parsed.files.size() > 1)
        return error = "one capture file only ('" + parsed.files[1] + "' is a second one)", false;
    if (parsed.files.empty())
        return error = "no capture file was given", false;
    if (parsed.decoders.empty())
        return error = "no protocol decoder was given (-P)", false;
    return true;
}

constexpr std::uint64_t CLI_CHUNK_SAMPLES = std::uint64_t{1} << 20;

// What the command prints of each annotation, as sigrok-cli prints it. None is kept: a decoder
// that floods the output does not fill the memory. The decoder process sends only those -A shows.
DecodeControl PrintingControl(const DecodeArgs& args, std::ostream& out, const std::atomic<bool>* interrupted)
{
    DecodeControl control;
    control.cancel = interrupted;
    // Large chunks, as sigrok-cli feeds a session file's: each one costs the decoders a call.
    control.chunkSamples = CLI_CHUNK_SAMPLES;
    control.annotation = [&args, &out](Annotation&& a) {
        if (args.sampleNumbers)
            out << a.start << '-' << a.end << ' ';
        out << a.instance << ": " << (a.texts.empty() ? "" : a.texts.front()) << '\n';
        // Standard output that refuses the lines (a full disk, a closed pipe) ends the run.
        return static_cast<bool>(out);
    };
    return control;
}

// The decoders named on the command line, for a capture with these channel names: the decoder
// process reads -P and -A itself, so that one process describes, checks and runs them.
StackText StackOf(const DecodeArgs& args, ChannelNameList names)
{
    return {args.decoders, args.annotations, {names.begin(), names.end()}};
}

// The capture on its way to the decoders. Raw samples are the analyzer's own capture: held (its
// 32768 bytes) and decoded once all are there. Any other format is decoded as it is read, its
// samples handed to the decoders as they come and never held, whatever its length.
struct Decoding {
    Decoding(const DecodeArgs& a, std::ostream& o, const std::atomic<bool>* i) : args(a), out(o), interrupted(i) {}

    // format is known once the shape comes (standard input tells it by its first bytes).
    LogicStreamCallbacks Callbacks(const CaptureFormat& format)
    {
        LogicStreamCallbacks to;
        to.shape = [this, &format](const LogicData& shape, std::uint64_t declaredSamples) {
            started = true;
            if (format == CaptureFormat::Raw)
                return HoldRaw();
            // A file without a rate is decoded at the rate given, or with none, as sigrok-cli
            // decodes it: never at a period made up for display.
            SampleLayout layout = LayoutOf(shape);
            rateMissing = !shape.sampling;
            if (rateMissing && args.sampleRateHz)
                layout.rateHz = static_cast<std::uint64_t>(std::llround(*args.sampleRateHz));
            layout.totalSamples = declaredSamples;
            control = PrintingControl(args, out, interrupted);
            stream.emplace(layout, StackOf(args, shape.channelNames), control);
            return true;
        };
        to.units = [this](std::span<const std::uint8_t> units) {
            if (stream)
                return stream->Feed(units);
            // Raw samples beyond a capture's end stop the reading: the input is refused.
            if (rawBytes + units.size() > SAMPLE_COUNT)
                return rawBytes = SAMPLE_COUNT + 1, false;
            raw->units.insert(raw->units.end(), units.begin(), units.end());
            rawBytes += units.size();
            return true;
        };
        return to;
    }

    bool HoldRaw()
    {
        if (!args.sampleRateHz) {
            refusal = "a raw capture needs --samplerate";
            return false;
        }
        raw.emplace();
        raw->channelNames = DefaultChannelNameList(CHANNEL_COUNT);
        raw->sampling = SamplingSetting{1e6 / *args.sampleRateHz, std::nullopt};
        return true;
    }

    // Once the reading ended: the decoders' result; or `refusal` says why the samples are not
    // decoded.
    DecodeResult Finish(const std::string& name)
    {
        if (stream)
            return stream->Finish();
        if (!raw)
            return {};
        if (rawBytes != SAMPLE_COUNT) {
            const std::string capture = std::to_string(SAMPLE_COUNT);
            refusal = name + " holds " +
                      (rawBytes > SAMPLE_COUNT ? "more than the " + capture + " bytes"
                                               : std::to_string(rawBytes) + " bytes, not the " + capture) +
                      " of a capture";
            return {};
        }
        return RunDecoders(*raw, StackOf(args, raw->channelNames), PrintingControl(args, out, interrupted));
    }

    const DecodeArgs& args;
    std::ostream& out;
    const std::atomic<bool>* interrupted;
    bool started = false;
    bool rateMissing = false;
    std::string refusal;
    DecodeControl control;
    std::optional<DecodeStream> stream;
    std::optional<LogicData> raw;
    std::uint64_t rawBytes = 0;
};

// The installed decoders, one per line; a decoder that hangs or crashes while it loads is left
// out and named, and the list of the others stands.
int ListDecoders(std::ostream& out, Console& console)
{
    for (const DecoderInfo& d : InstalledDecoders())
        if (!(out << d.id << '\t' << d.longName << '\n'))
            return EXIT_CANNOT_WRITE;
    for (const std::string& line : DecodersLeftOut())
        console.Error(line);
    if (InstalledDecoders().empty() && !InstalledDecodersListed().error.empty()) {
        console.Error(InstalledDecodersListed().error);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

}  // namespace

int RunDecodeCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* interrupted, int input)
{
    // Every line on stderr passes the console: the file's name, the decoders' and the rate as
    // typed never reach the terminal as control sequences.
    Console console(out, err, false, false, nullptr, "tavrel-cli decode");
    auto fail = [&](const std::string& message) {
        console.Error(message);
        return EXIT_USAGE;
    };
    DecodeArgs args;
    std::string error;
    if (!ParseArgs(words, args, error)) {
        console.Error(error);
        console.Usage(USAGE);
        return EXIT_USAGE;
    }
    if (args.help) {
        DecodeArgs unused;
        out << USAGE << ABOUT << OptionHelp(DecodeOptions(unused), 22) << EXIT_CODES;
        return EXIT_DONE;
    }
    if (args.list)
        return ListDecoders(out, console);

    const std::string& file = args.files.front();
    const bool fromInput = file == STDIN_NAME;
    const std::string name = fromInput ? "standard input" : file;
    CaptureFormat format = FormatFromPath(file).value_or(CaptureFormat::SigrokSession);
    const bool raw = !fromInput && format == CaptureFormat::Raw;
    // A capture comes through a pipe or a file; at a terminal the command would wait for ever.
    if (fromInput && ::isatty(input) == 1)
        return fail("standard input is a terminal: give it a capture, as in capture -o - | tavrel-cli decode -");
    if (!fromInput) {
        // Only a regular file, and a raw one of a capture's size, is read: never a FIFO or /dev/zero.
        if (const auto problem = PresentFileProblem(file, raw ? std::optional<std::uintmax_t>(SAMPLE_COUNT) : std::nullopt))
            return fail(*problem);
        if (raw && !args.sampleRateHz)
            return fail("a raw capture needs --samplerate");
    }

    Decoding decoding(args, out, interrupted);
    const LogicStreamCallbacks to = decoding.Callbacks(format);
    const LogicOpenResult read = fromInput ? StreamLogicDataFrom(input, to, format)
                                 : raw     ? StreamLogicData(file, to, CaptureFormat::Raw)
                                           : StreamLogicData(file, to);
    for (const FileWarning& warning : read.warnings)
        console.Error(name + ": " + warning.Text());
    if (!decoding.started)
        return fail(raw ? "cannot read " + file : name + ": " + read.error);
    const DecodeResult result = decoding.Finish(name);
    if (!decoding.refusal.empty())
        return fail(decoding.refusal);
    // The caller says why standard output refused the lines, once.
    if (!out.flush())
        return EXIT_CANNOT_WRITE;
    if (result.cancelled) {
        console.Error("interrupted");
        return EXIT_INTERRUPTED;
    }
    // What was decoded before a damaged part of the file stands; the file's fault is said after it.
    if (!read.error.empty())
        return fail(name + ": " + read.error);
    if (!result.error.empty() && !result.refused && decoding.rateMissing && !args.sampleRateHz)
        return fail(result.error + "; " + name + " has no sample rate: give it with --samplerate");
    return result.error.empty() ? EXIT_DONE : fail(result.error);
}

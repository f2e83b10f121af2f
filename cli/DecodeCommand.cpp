#include "DecodeCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>

#include "FileChecks.h"
#include "SafeText.h"
#include "SamplingArgument.h"
#include "SamplingMath.h"
#include "DecoderCatalog.h"
#include "DecodeRun.h"
#include "ExitCodes.h"
#include "CaptureFiles.h"
#include "ChannelMap.h"

namespace {

constexpr const char* USAGE =
    "usage: tavrel-cli decode FILE -P DECODER[:OPTION=VALUE...][:CHANNEL=NAME...][,DECODER...]\n"
    "                  [-A DECODER[=CLASS|ROW[:...]],...] [--protocol-decoder-samplenum]\n"
    "                  [--samplerate HZ]   (HZ is needed for a raw .bin file)\n"
    "       tavrel-cli decode --list | --help\n";
constexpr const char* HELP =
    "Prints the protocol decoders' annotations of a capture file (.sr, .vcd, or the raw bytes of a\n"
    ".bin with --samplerate), one per line as sigrok-cli prints them.\n"
    "  -P, --protocol-decoders DECODER[:OPTION=VALUE...][:CHANNEL=NAME...][,DECODER...]\n"
    "                      the decoder and those stacked on it; channels by the file's names\n"
    "                      (D1..D8 for a .bin); without any, mapped by name as in the window,\n"
    "                      then the rest by their order as sigrok-cli maps them\n"
    "  -A, --protocol-decoder-annotations DECODER[=CLASS|ROW[:...]],...\n"
    "                      only these annotation classes or rows\n"
    "  --protocol-decoder-samplenum  each line starts with its first and last sample number\n"
    "  --samplerate HZ     the rate of a raw .bin, or of a file without one, in Hz (1 to 6250000,\n"
    "                      the analyzer's fastest; 1500000, 1.5M, 1500k)\n"
    "  --list              the installed decoders: id and name, one per line; a decoder that\n"
    "                      hangs (5 s) or crashes while it loads is left out and named on stderr\n"
    "  -h, --help          this text\n"
    "Exit codes: 0 done; 1 bad usage, a file that cannot be read, a decoder that failed, or\n"
    "standard output that cannot be written;\n"
    "130 interrupted by Ctrl-C.\n";

// A raw file holds the analyzer's samples, so its rate is at most the analyzer's fastest: one
// sample each MIN_PERIOD_US.
constexpr double MAX_RAW_RATE_HZ = 1e6 / MIN_PERIOD_US;
constexpr double MIN_RAW_RATE_HZ = 1;

struct DecodeArgs {
    std::string file;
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
    std::string number = text;
    double factor = 1;
    if (number.size() > 2 && (number.ends_with("Hz") || number.ends_with("hz")))
        number.resize(number.size() - 2);
    if (!number.empty() && (number.back() == 'k' || number.back() == 'K' || number.back() == 'M')) {
        factor = number.back() == 'M' ? 1e6 : 1e3;
        number.pop_back();
    }
    double value = 0;
    const char* last = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), last, value);
    if (number.empty() || ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    value *= factor;
    if (!(value >= MIN_RAW_RATE_HZ && value <= MAX_RAW_RATE_HZ))
        return std::nullopt;
    return value;
}

// The value of an option written as "-P X", "-PX", "--long X" or "--long=X".
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& shortName,
                                       const std::string& longName)
{
    const std::string& a = args[i];
    if (a == shortName || a == longName) {
        if (i + 1 >= args.size())
            return std::nullopt;
        return args[++i];
    }
    if (!shortName.empty() && a.size() > shortName.size() && a.starts_with(shortName) && !a.starts_with("--"))
        return a.substr(shortName.size());
    if (a.starts_with(longName + "="))
        return a.substr(longName.size() + 1);
    return std::nullopt;
}

bool IsOption(const std::string& a, const std::string& shortName, const std::string& longName)
{
    return (!shortName.empty() && a.starts_with(shortName) && !a.starts_with("--")) || a == longName ||
           a.starts_with(longName + "=");
}

std::optional<DecodeArgs> ParseArgs(const std::vector<std::string>& args, std::string& error)
{
    DecodeArgs parsed;
    // --help wins over anything else on the line.
    if (std::find(args.begin(), args.end(), "--help") != args.end() || std::find(args.begin(), args.end(), "-h") != args.end()) {
        parsed.help = true;
        return parsed;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsOption(a, "-P", "--protocol-decoders")) {
            const auto v = OptionValue(args, i, "-P", "--protocol-decoders");
            if (!v)
                return error = "-P needs a protocol decoder", std::nullopt;
            parsed.decoders = *v;
        } else if (IsOption(a, "-A", "--protocol-decoder-annotations")) {
            const auto v = OptionValue(args, i, "-A", "--protocol-decoder-annotations");
            if (!v)
                return error = "-A needs a list of annotations", std::nullopt;
            parsed.annotations = *v;
        } else if (a == "--protocol-decoder-samplenum") {
            parsed.sampleNumbers = true;
        } else if (IsOption(a, "", "--samplerate")) {
            const auto v = OptionValue(args, i, "", "--samplerate");
            parsed.sampleRateHz = v ? RateHz(*v) : std::nullopt;
            if (!parsed.sampleRateHz)
                return error = "--samplerate needs a rate of " + RateText(MIN_RAW_RATE_HZ) + " to " +
                               RateText(MAX_RAW_RATE_HZ) + ", such as 1500000 or 1.5M" +
                               (v ? ", not '" + *v + "'" : std::string()),
                       std::nullopt;
        } else if (a == "--list") {
            parsed.list = true;
        } else if (a.starts_with("-") && a != "-") {
            return error = "unknown option '" + a + "'", std::nullopt;
        } else if (parsed.file.empty()) {
            parsed.file = a;
        } else {
            return error = "one capture file only ('" + a + "' is a second one)", std::nullopt;
        }
    }
    if (parsed.list)
        return parsed;
    if (parsed.file.empty())
        return error = "no capture file was given", std::nullopt;
    if (parsed.decoders.empty())
        return error = "no protocol decoder was given (-P)", std::nullopt;
    return parsed;
}

// A raw file: sample i is byte i, as the analyzer returns them; the rate comes from the command line.
std::optional<Capture> OpenRaw(const std::string& path, std::optional<double> rateHz, std::string& error)
{
    if (!rateHz) {
        error = "a raw capture needs --samplerate";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() != SAMPLE_COUNT) {
        error = path + " holds " + std::to_string(bytes.size()) + " bytes, not the " + std::to_string(SAMPLE_COUNT) +
                " of a capture";
        return std::nullopt;
    }
    Capture capture;
    std::copy(bytes.begin(), bytes.end(), capture.samples.begin());
    capture.sampling.operatorPeriodUs = 1e6 / *rateHz;
    return capture;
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

}  // namespace

int RunDecodeCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* interrupted)
{
    auto fail = [&](const std::string& message) {
        // The file's name, the decoders' and the rate as typed: never a control sequence.
        err << "tavrel-cli decode: " << PrintableText(message) << "\n";
        return 1;
    };
    std::string error;
    const std::optional<DecodeArgs> args = ParseArgs(words, error);
    if (!args)
        return fail(error) + (err << USAGE, 0);
    if (args->help) {
        out << USAGE << HELP;
        return 0;
    }
    if (args->list) {
        for (const DecoderInfo& d : InstalledDecoders())
            if (!(out << d.id << '\t' << d.longName << '\n'))
                return EXIT_CANNOT_WRITE;
        // A decoder that hangs or crashes while it loads is left out; the list of the others stands.
        for (const std::string& line : DecodersLeftOut())
            err << "tavrel-cli decode: " << PrintableText(line) << "\n";
        const std::string loadError = InstalledDecoders().empty() ? InstalledDecodersListed().error : std::string();
        return loadError.empty() ? 0 : fail(loadError);
    }
    // Only a regular file, and a raw one of a capture's size, is read: never a FIFO or /dev/zero.
    const bool raw = FormatFromPath(args->file) == CaptureFormat::Raw;
    if (const auto problem = PresentFileProblem(args->file, raw ? std::optional<std::uintmax_t>(SAMPLE_COUNT) : std::nullopt))
        return fail(*problem);

    // A raw file is the analyzer's own capture; any other is read as it is decoded, its samples
    // handed to the decoders as they come and never held, whatever its length.
    DecodeResult result;
    std::string fileError;
    bool rateMissing = false;
    if (raw) {
        const std::optional<Capture> capture = OpenRaw(args->file, args->sampleRateHz, error);
        if (!capture)
            return fail(error);
        result = RunDecoders(*capture, StackOf(*args, capture->channelNames), PrintingControl(*args, out, interrupted));
    } else {
        DecodeControl control;
        std::optional<DecodeStream> stream;
        LogicStreamCallbacks to;
        to.shape = [&](const LogicData& shape, std::uint64_t declaredSamples) {
            // A file without a rate is decoded at the rate given, or with none, as sigrok-cli
            // decodes it: never at a period made up for display.
            SampleLayout layout = LayoutOf(shape);
            rateMissing = !shape.sampling;
            if (rateMissing && args->sampleRateHz)
                layout.rateHz = static_cast<std::uint64_t>(std::llround(*args->sampleRateHz));
            layout.totalSamples = declaredSamples;
            control = PrintingControl(*args, out, interrupted);
            stream.emplace(layout, StackOf(*args, shape.channelNames), control);
            return true;
        };
        to.units = [&](std::span<const std::uint8_t> units) { return stream->Feed(units); };
        const LogicOpenResult read = StreamLogicData(args->file, to);
        for (const FileWarning& warning : read.warnings)
            err << "tavrel-cli decode: " << PrintableText(args->file + ": " + warning.Text()) << "\n";
        if (!stream)
            return fail(args->file + ": " + read.error);
        result = stream->Finish();
        fileError = read.error;
    }
    // The caller says why standard output refused the lines, once.
    if (!out.flush())
        return EXIT_CANNOT_WRITE;
    if (result.cancelled) {
        err << "tavrel-cli decode: interrupted\n";
        return EXIT_INTERRUPTED;
    }
    // What was decoded before a damaged part of the file stands; the file's fault is said after it.
    if (!fileError.empty())
        return fail(args->file + ": " + fileError);
    if (!result.error.empty() && !result.refused && rateMissing && !args->sampleRateHz)
        return fail(result.error + "; " + args->file + " has no sample rate: give it with --samplerate");
    return result.error.empty() ? 0 : fail(result.error);
}

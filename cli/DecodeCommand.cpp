#include "cli/DecodeCommand.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>

#include "cli/ExitCodes.h"
#include "decode/AnnotationFilter.h"
#include "decode/DecodeRun.h"
#include "decode/DecoderCatalog.h"
#include "decode/DecoderStack.h"
#include "decode/SplitFields.h"
#include "storage/CaptureFiles.h"

namespace {

constexpr const char* USAGE =
    "usage: tavrel-cli decode FILE -P DECODER[:OPTION=VALUE...][:CHANNEL=NAME...][,DECODER...]\n"
    "                  [-A DECODER[=CLASS|ROW[:...]],...] [--protocol-decoder-samplenum]\n"
    "                  [--samplerate HZ]   (HZ is needed for a raw .bin file)\n";

struct DecodeArgs {
    std::string file;
    std::string decoders;
    std::string annotations;
    bool sampleNumbers = false;
    std::optional<double> sampleRateHz;
};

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
            double hz = 0;
            const char* last = v ? v->data() + v->size() : nullptr;
            if (!v || std::from_chars(v->data(), last, hz).ptr != last || !(hz > 0))
                return error = "--samplerate needs a rate in Hz, such as 1500000", std::nullopt;
            parsed.sampleRateHz = hz;
        } else if (a.starts_with("-") && a != "-") {
            return error = "unknown option '" + a + "'", std::nullopt;
        } else if (parsed.file.empty()) {
            parsed.file = a;
        } else {
            return error = "one capture file only ('" + a + "' is a second one)", std::nullopt;
        }
    }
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

std::optional<Capture> OpenFile(const DecodeArgs& args, std::ostream& err, std::string& error)
{
    if (FormatFromPath(args.file) == CaptureFormat::Raw)
        return OpenRaw(args.file, args.sampleRateHz, error);
    OpenResult opened = OpenCapture(args.file);
    for (const std::string& warning : opened.warnings)
        err << "tavrel-cli decode: " << args.file << ": " << warning << "\n";
    if (!opened.capture)
        error = args.file + ": " + opened.error;
    return std::move(opened.capture);
}

}  // namespace

int RunDecodeCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* interrupted)
{
    auto fail = [&](const std::string& message) {
        err << "tavrel-cli decode: " << message << "\n";
        return 1;
    };
    std::string error;
    const std::optional<DecodeArgs> args = ParseArgs(words, error);
    if (!args)
        return fail(error) + (err << USAGE, 0);

    const std::optional<Capture> capture = OpenFile(*args, err, error);
    if (!capture)
        return fail(error);
    // Every decoder the command names, described by one decoder process.
    std::vector<std::string> ids;
    for (const std::string& entry : SplitFields(args->decoders, ','))
        ids.push_back(entry.substr(0, entry.find(':')));
    for (const std::string& entry : SplitFields(args->annotations, ','))
        ids.push_back(entry.substr(0, entry.find('=')));
    DescribeDecoders(ids);
    const ParsedStack stack = ParseDecoderStack(args->decoders, capture->channelNames);
    if (!stack.error.empty())
        return fail(stack.error);
    const ParsedFilter filter = ParseAnnotationFilter(args->annotations);
    if (!filter.error.empty())
        return fail(filter.error);

    // Each annotation is printed as it comes, none is kept: a decoder that floods the output
    // does not fill the memory.
    DecodeControl control;
    control.cancel = interrupted;
    control.annotation = [&](Annotation&& a) {
        if (filter.filter.Shows(a)) {
            if (args->sampleNumbers)
                out << a.start << '-' << a.end << ' ';
            out << a.instance << ": " << (a.texts.empty() ? "" : a.texts.front()) << '\n';
        }
        return true;
    };
    const DecodeResult result = RunDecoders(*capture, stack.stack, control);
    out.flush();
    if (result.cancelled) {
        err << "tavrel-cli decode: interrupted\n";
        return EXIT_INTERRUPTED;
    }
    return result.error.empty() ? 0 : fail(result.error);
}

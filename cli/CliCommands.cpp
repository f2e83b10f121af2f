#include "cli/CliCommands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/Console.h"
#include "cli/DecodeCommand.h"
#include "cli/ExitCodes.h"
#include "cli/SamplingArgument.h"
#include "device/AnalyzerSession.h"
#include "device/LibUsbApi.h"
#include "storage/CaptureFiles.h"
#include "TavrelVersion.h"


namespace {

constexpr const char* USAGE =
    "Usage: tavrel-cli [--quiet] COMMAND [ARGS]\n"
    "The command line of the Tavrel USB logic analyzer (USB 03eb:c7b4).\n"
    "\n"
    "Commands:\n"
    "  scan                     analyzers on the bus: bus/device, and whether this user may open them\n"
    "  status                   idle | returning data | armed | sampling | busy\n"
    "  memtest                  runs the memory test; exit 0 when the analyzer reports it finished\n"
    "  capture (--period VALUE[us|ms] | --frequency VALUE[kHz|MHz]) [--timeout SECONDS] -o FILE\n"
    "                           sets the time base, starts, waits until the analyzer is idle again,\n"
    "                           reads back and writes FILE (.sr, .vcd, .csv or .bin by its extension)\n"
    "  convert IN -o OUT        between the formats\n"
    "  info FILE                samples, rate, operator's period, time base, channel names, failed chunks\n"
    "  decode FILE -P DECODER...  protocol annotations of a capture file\n"
    "\n"
    "Options:\n"
    "  --channel-names NAME,NAME,...  names of D1..D8, for capture and convert\n"
    "  --timeout SECONDS        how long capture waits for the trigger and the sampling\n"
    "                           (default: 10 s plus twice the sampling time)\n"
    "  --quiet                  print nothing but errors\n"
    "  --help                   show this text\n"
    "  --version                show the version\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  bad usage or value, or a file that cannot be read or written\n"
    "  2  no analyzer, no permission to open it, in use by another program, or disconnected\n"
    "  3  the analyzer did not answer within the bounds (or refused the time base)\n"
    "  4  the capture is incomplete: the file is still written and says which chunks failed\n";

constexpr const char* UDEV_RULE = "60-tavrel-logic-analyzer.rules";
constexpr int STATUS_POLL_MS = 20;
constexpr std::int64_t STATUS_MIN_PAUSE_MICROS = 200;
constexpr int STATUS_FAILURES_IN_ROW = 3;
constexpr double DEFAULT_TIMEOUT_EXTRA_S = 10;

struct Options {
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> period, frequency, output, channelNames;
    std::optional<double> timeoutS;
    bool quiet = false;
};

std::string Hex(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

std::string Number(double value, int precision = 6)
{
    std::ostringstream s;
    s.precision(precision);
    s << value;
    return s.str();
}

std::string RateText(double hz)
{
    if (hz >= 1e6)
        return Number(hz / 1e6) + " MHz";
    if (hz >= 1e3)
        return Number(hz / 1e3) + " kHz";
    return Number(hz) + " Hz";
}

std::string ErrorText(const Transfer& t)
{
    return t.Failed() ? UsbErrorName(t.error) + " (" + std::to_string(t.error) + ")"
                      : std::to_string(t.count) + " bytes";
}

std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        names.push_back(item);
    return names;
}

class Cli {
public:
    Cli(const Options& o, CliEnvironment& env)
        : o_(o), env_(env), console_(env.out, env.err, o.quiet, env.stderrIsTerminal), session_(env.usb, env.clock)
    {
    }

    int Run()
    {
        if (o_.command == "scan")
            return Scan();
        if (o_.command == "status")
            return NoPositional() ? Status() : EXIT_USAGE;
        if (o_.command == "memtest")
            return NoPositional() ? Memtest() : EXIT_USAGE;
        if (o_.command == "capture")
            return NoPositional() ? Capture() : EXIT_USAGE;
        if (o_.command == "convert")
            return Convert();
        if (o_.command == "info")
            return Info();
        return Usage("unknown command '" + o_.command + "'");
    }

private:
    int Usage(const std::string& message)
    {
        console_.Error(message + " (see tavrel-cli --help)");
        return EXIT_USAGE;
    }

    bool NoPositional()
    {
        if (o_.positional.empty())
            return true;
        Usage("unexpected argument '" + o_.positional.front() + "'");
        return false;
    }

    // Opens the analyzer; on failure says why and returns the exit code.
    std::optional<int> OpenAnalyzer()
    {
        const ConnectResult r = session_.Open();
        switch (r.outcome) {
        case OpenOutcome::Connected:
            return std::nullopt;
        case OpenOutcome::NotFound:
            console_.Error("no analyzer (USB 03eb:c7b4) found on the USB buses");
            break;
        case OpenOutcome::NoPermission:
            console_.Error("no permission to open the analyzer at " + r.deviceNode + ": install the udev rule " +
                           UDEV_RULE + " (see README, Device permissions) and plug the analyzer in again");
            break;
        case OpenOutcome::InUse:
            console_.Error("the analyzer is in use by another program");
            break;
        case OpenOutcome::OpenFailed:
            console_.Error("cannot open the analyzer at " + r.deviceNode +
                           (r.error != 0 ? " (" + UsbErrorName(r.error) + ")" : std::string()));
            break;
        }
        return EXIT_NO_ANALYZER;
    }

    int Disconnected(const std::string& during)
    {
        console_.Error("the analyzer was disconnected during " + during);
        return EXIT_NO_ANALYZER;
    }

    int NoAnswer(const std::string& what, const RepeatOutcome& r, const RepeatBound& bound)
    {
        if (r.end == RepeatEnd::Disconnected)
            return Disconnected(what);
        const std::string end = r.end == RepeatEnd::FailuresInRow
                                    ? std::to_string(bound.maxFailedInRow) + " failed transfers in a row"
                                    : "the time limit of " + Number(bound.timeLimitMicros / 1e6) + " s";
        console_.Error("the analyzer gave no valid answer to " + what + " (" + std::to_string(r.attempts) +
                       " attempts, ended by " + end + "; last: " + ErrorText(r.last) + ")");
        return EXIT_NO_ANSWER;
    }

    int Scan()
    {
        if (!NoPositional())
            return EXIT_USAGE;
        env_.usb.Init();
        env_.usb.FindBusses();
        env_.usb.FindDevices();
        int found = 0;
        for (usb_bus* bus = env_.usb.GetBusses(); bus != nullptr; bus = bus->next)
            for (struct usb_device* dev = bus->devices; dev != nullptr; dev = dev->next) {
                if (dev->descriptor.idVendor != ANALYZER_VID || dev->descriptor.idProduct != ANALYZER_PID)
                    continue;
                ++found;
                const bool mayOpen = env_.usb.DeviceNodeAccessible(bus, dev);
                console_.Say(std::string(bus->dirname) + "/" + dev->filename + " " + Hex(ANALYZER_VID, 4) + ":" +
                             Hex(ANALYZER_PID, 4) + " " + DeviceNodePath(bus, dev) + " " +
                             (mayOpen ? "may be opened" : std::string("no permission (udev rule ") + UDEV_RULE + ")"));
            }
        if (found == 0) {
            console_.Error("no analyzer (USB 03eb:c7b4) found on the USB buses");
            return EXIT_NO_ANALYZER;
        }
        return EXIT_DONE;
    }

    int Status()
    {
        if (auto code = OpenAnalyzer())
            return *code;
        const StatusResult s = session_.Status();
        if (s.transfer.DeviceGone())
            return Disconnected("the status request");
        if (s.transfer.Failed()) {
            console_.Error("the analyzer did not answer the status request: " + ErrorText(s.transfer));
            return EXIT_NO_ANSWER;
        }
        if (s.Busy()) {
            console_.Say("busy");
            return EXIT_DONE;
        }
        const char* name = DeviceStateName(*s.state);
        console_.Say(name != nullptr ? name : "unknown state 0x" + Hex(*s.state, 2));
        return EXIT_DONE;
    }

    int Memtest()
    {
        if (auto code = OpenAnalyzer())
            return *code;
        const MemtestResult r = session_.Memtest();
        if (!r.finished) {
            if (r.repeat.end == RepeatEnd::Disconnected)
                return Disconnected("the memory test");
            console_.Error("the memory test did not finish (" + std::to_string(r.repeat.attempts) +
                           " polls, ended by " +
                           (r.repeat.end == RepeatEnd::FailuresInRow
                                ? std::to_string(MEMTEST_BOUND.maxFailedInRow) + " failed transfers in a row"
                                : "the time limit of " + Number(MEMTEST_BOUND.timeLimitMicros / 1e6) + " s") +
                           "; last: " + ErrorText(r.repeat.last) + ")");
            return EXIT_NO_ANSWER;
        }
        console_.Say("memory test finished");
        return EXIT_DONE;
    }

    std::optional<int> ApplyChannelNames(::Capture& capture)
    {
        if (!o_.channelNames)
            return std::nullopt;
        const std::vector<std::string> names = SplitNames(*o_.channelNames);
        if (names.size() > CHANNEL_COUNT)
            return Usage("--channel-names takes at most " + std::to_string(CHANNEL_COUNT) + " names");
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty())
                capture.channelNames[i] = names[i];
        return std::nullopt;
    }

    std::optional<CaptureFormat> OutputFormat(const std::string& path)
    {
        const std::optional<CaptureFormat> format = FormatFromPath(path);
        if (!format)
            Usage("cannot tell the format of '" + path + "': use .sr, .vcd, .csv or .bin");
        return format;
    }

    bool Interrupted() const { return env_.interrupted != nullptr && env_.interrupted->load(); }

    // Polls the state until the analyzer is idle again; nullopt when it is, else the exit code.
    std::optional<int> WaitUntilIdle(double realPeriodUs)
    {
        const double samplingS = realPeriodUs * SAMPLE_COUNT / 1e6;
        const double timeoutS = o_.timeoutS.value_or(DEFAULT_TIMEOUT_EXTRA_S + 2 * samplingS);
        const std::int64_t start = env_.clock.NowMicros();
        std::optional<std::int64_t> samplingSince;
        int failedInRow = 0;
        std::string lastState = "no answer";
        for (;;) {
            if (Interrupted()) {
                console_.Error("interrupted while the analyzer was " + lastState);
                return 130;
            }
            const StatusResult s = session_.Status();
            const double elapsedS = (env_.clock.NowMicros() - start) / 1e6;
            if (s.transfer.DeviceGone())
                return Disconnected("the capture");
            failedInRow = s.transfer.Failed() ? failedInRow + 1 : 0;
            if (failedInRow >= STATUS_FAILURES_IN_ROW) {
                console_.Error("the analyzer stopped answering during the capture (" + ErrorText(s.transfer) + ")");
                return EXIT_NO_ANSWER;
            }
            if (!s.Busy() && s.state) {
                const char* name = DeviceStateName(*s.state);
                lastState = name != nullptr ? name : "in state 0x" + Hex(*s.state, 2);
                if (*s.state == STATE_IDLE)
                    return std::nullopt;
                if (*s.state == STATE_SAMPLING && !samplingSince)
                    samplingSince = env_.clock.NowMicros();
            }
            if (samplingSince) {
                const double sampledS = (env_.clock.NowMicros() - *samplingSince) / 1e6;
                console_.Progress(samplingS > 0 ? sampledS / samplingS : 1,
                                  "sampling " + Number(sampledS, 3) + " s of " + Number(samplingS, 3) + " s");
            } else {
                console_.Progress(0, lastState + " " + Number(elapsedS, 3) + " s (sampling will take " +
                                         Number(samplingS, 3) + " s)");
            }
            if (elapsedS >= timeoutS) {
                console_.Error("the analyzer did not finish the capture within " + Number(timeoutS) +
                               " s (last state: " + lastState + ")");
                return EXIT_NO_ANSWER;
            }
            // While it samples, the end is known: ask again then, not a whole poll interval later.
            std::int64_t pauseMicros = STATUS_POLL_MS * 1000;
            if (samplingSince) {
                const std::int64_t left = static_cast<std::int64_t>(samplingS * 1e6) -
                                          (env_.clock.NowMicros() - *samplingSince);
                pauseMicros = std::clamp<std::int64_t>(left, STATUS_MIN_PAUSE_MICROS, pauseMicros);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros));
        }
    }

    int Capture()
    {
        if (o_.period.has_value() == o_.frequency.has_value())
            return Usage("capture needs either --period or --frequency");
        if (!o_.output)
            return Usage("capture needs -o FILE");
        if (o_.timeoutS && !(*o_.timeoutS > 0))
            return Usage("--timeout needs a number of seconds above 0");
        const std::optional<CaptureFormat> format = OutputFormat(*o_.output);
        if (!format)
            return EXIT_USAGE;
        const SamplingArgument setting =
            o_.period ? ParseSamplingArgument(SamplingMode::Period, *o_.period)
                      : ParseSamplingArgument(SamplingMode::Frequency, *o_.frequency);
        if (!setting.ok) {
            console_.Error(setting.message);
            console_.Error(setting.explanation);
            return EXIT_USAGE;
        }
        ::Capture capture;
        if (auto code = ApplyChannelNames(capture))
            return *code;
        if (auto code = OpenAnalyzer())
            return *code;

        const TimeBaseResult tb = session_.SetTimeBase(setting.timeBase);
        if (tb.reply == TimeBaseReply::NoValidAnswer)
            return NoAnswer("the time base", tb.repeat, TIMEBASE_BOUND);
        if (tb.reply != TimeBaseReply::Accepted) {
            console_.Error("the analyzer refused the time base (prescaler code " +
                           std::to_string(setting.timeBase.prescalerCode) + ", timer count " +
                           std::to_string(setting.timeBase.timerCount) + "; it answered 0x" + Hex(tb.byte, 2) + ")");
            return EXIT_NO_ANSWER;
        }
        capture.sampling = SamplingSetting{setting.periodUs, setting.timeBase};

        const Transfer start = session_.Start();
        if (start.DeviceGone())
            return Disconnected("the start");
        // The file's libraries load while the analyzer samples, not after the read-back. The
        // read-back runs alone: a load beside it slows its transfers as much as it saves.
        std::jthread preparing([f = *format] { PrepareFormat(f); });
        if (auto code = WaitUntilIdle(capture.RealPeriodUs()))
            return *code;
        preparing.join();

        ReadBackHooks hooks;
        hooks.beforeChunk = [this](int bytesRead) {
            const int chunk = (bytesRead + READ_CHUNK_SIZE - 1) / READ_CHUNK_SIZE;
            console_.Progress(static_cast<double>(bytesRead) / SAMPLE_COUNT,
                              "reading back chunk " + std::to_string(chunk) + " of " + std::to_string(READ_CHUNK_COUNT));
        };
        hooks.stopRequested = [this] { return Interrupted(); };
        const ReadBackResult rb = session_.ReadBack(capture.samples.data(), hooks);
        console_.EndProgress();
        capture.failedChunks = rb.failedChunks;
        capture.readBackAt = std::chrono::system_clock::now();

        const SaveResult saved = SaveCapture(capture, *o_.output, *format);
        if (!saved.ok) {
            console_.Error("cannot write " + *o_.output + ": " + saved.error);
            return EXIT_USAGE;
        }
        if (rb.end == ReadBackEnd::Disconnected)
            console_.Error("the analyzer was disconnected during the read-back");
        else if (rb.end == ReadBackEnd::TimedOut)
            console_.Error("the analyzer stopped answering during the read-back (" +
                           std::to_string(READBACK_TIMEOUTS_IN_ROW) + " chunk timeouts in a row)");
        else if (rb.end == ReadBackEnd::Stopped)
            console_.Error("the read-back was interrupted");
        if (!capture.failedChunks.empty()) {
            console_.Error("incomplete capture written to " + *o_.output + ": " +
                           std::to_string(capture.failedChunks.size()) + " of " + std::to_string(READ_CHUNK_COUNT) +
                           " chunks failed: " + DescribeFailedChunks(capture.failedChunks));
            return EXIT_INCOMPLETE;
        }
        console_.Say("captured " + std::to_string(SAMPLE_COUNT) + " samples at " + RateText(capture.SampleRateHz()) +
                     " into " + *o_.output);
        return EXIT_DONE;
    }

    std::optional<::Capture> Read(const std::string& path)
    {
        OpenResult opened = OpenCapture(path);
        if (!opened.capture) {
            console_.Error("cannot read " + path + ": " + opened.error);
            return std::nullopt;
        }
        for (const std::string& w : opened.warnings)
            console_.Error(path + ": " + w);
        return opened.capture;
    }

    int Convert()
    {
        if (o_.positional.size() != 1 || !o_.output)
            return Usage("convert needs IN -o OUT");
        const std::optional<CaptureFormat> format = OutputFormat(*o_.output);
        if (!format)
            return EXIT_USAGE;
        std::optional<::Capture> capture = Read(o_.positional.front());
        if (!capture)
            return EXIT_USAGE;
        if (auto code = ApplyChannelNames(*capture))
            return *code;
        const SaveResult saved = SaveCapture(*capture, *o_.output, *format);
        if (!saved.ok) {
            console_.Error("cannot write " + *o_.output + ": " + saved.error);
            return EXIT_USAGE;
        }
        return EXIT_DONE;
    }

    int Info()
    {
        if (o_.positional.size() != 1)
            return Usage("info needs one FILE");
        const std::optional<::Capture> c = Read(o_.positional.front());
        if (!c)
            return EXIT_USAGE;
        std::ostream& out = env_.out;
        out << "samples: " << c->samples.size() << "\n";
        out << "sample rate: " << RateText(c->SampleRateHz()) << " (period " << Number(c->RealPeriodUs()) << " us)\n";
        out << "operator's period: " << Number(c->sampling.operatorPeriodUs) << " us\n";
        if (c->sampling.timeBase)
            out << "time base: prescaler code " << int(c->sampling.timeBase->prescalerCode) << ", timer count "
                << int(c->sampling.timeBase->timerCount) << "\n";
        else
            out << "time base: none accepted\n";
        out << "channel names:";
        for (std::size_t i = 0; i < c->channelNames.size(); ++i)
            out << (i == 0 ? " " : ",") << c->channelNames[i];
        out << "\n";
        if (c->readBackAt) {
            const std::time_t t = std::chrono::system_clock::to_time_t(*c->readBackAt);
            char when[32];
            std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
            out << "read back at: " << when << "\n";
        }
        out << "failed chunks: " << (c->failedChunks.empty() ? "none" : DescribeFailedChunks(c->failedChunks)) << "\n";
        return EXIT_DONE;
    }

    const Options& o_;
    CliEnvironment& env_;
    Console console_;
    AnalyzerSession session_;
};

// What went wrong with one chunk, so that runs of the same kind can be joined.
std::string FailureKind(const ChunkFailure& f)
{
    if (f.error != 0)
        return UsbErrorName(f.error);
    if (f.received == 0 && f.expected > 0)
        return "nothing arrived";
    return std::to_string(f.received) + " of " + std::to_string(f.expected) + " bytes";
}

}  // namespace

std::string DescribeFailedChunks(const std::vector<ChunkFailure>& failures)
{
    std::string text;
    for (std::size_t i = 0; i < failures.size();) {
        std::size_t j = i;
        const std::string kind = FailureKind(failures[i]);
        while (j + 1 < failures.size() && failures[j + 1].chunk == failures[j].chunk + 1 &&
               FailureKind(failures[j + 1]) == kind)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(failures[i].chunk);
        if (j > i) {
            text += '-';
            text += std::to_string(failures[j].chunk);
        }
        text += " (";
        text += kind;
        text += ')';
        i = j + 1;
    }
    return text;
}

int RunCli(const std::vector<std::string>& args, CliEnvironment& env)
{
    Options o;
    auto usage = [&](const std::string& message) {
        env.err << "tavrel-cli: " << message << " (see tavrel-cli --help)\n";
        return EXIT_USAGE;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (o.command == "decode") {
            // Everything after "decode" belongs to it.
            o.positional.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            env.out << USAGE;
            return EXIT_DONE;
        }
        if (a == "--version") {
            env.out << "tavrel-cli " << TAVREL_VERSION << "\n";
            return EXIT_DONE;
        }
        if (a == "--quiet" || a == "-q") {
            o.quiet = true;
        } else if (a == "--period" || a == "--frequency" || a == "-o" || a == "--output" || a == "--channel-names" ||
                   a == "--timeout") {
            std::optional<std::string> v;
            if (!value(v))
                return usage(a + " needs a value");
            if (a == "--period")
                o.period = v;
            else if (a == "--frequency")
                o.frequency = v;
            else if (a == "-o" || a == "--output")
                o.output = v;
            else if (a == "--channel-names")
                o.channelNames = v;
            else {
                char* end = nullptr;
                const double s = std::strtod(v->c_str(), &end);
                if (v->empty() || *end != '\0' || !std::isfinite(s))
                    return usage("--timeout needs a number of seconds, not '" + *v + "'");
                o.timeoutS = s;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("unknown option '" + a + "'");
        } else if (o.command.empty()) {
            o.command = a;
        } else {
            o.positional.push_back(a);
        }
    }
    if (o.command.empty())
        return usage("no command given");
    if (o.command == "decode")
        return RunDecodeCommand(o.positional, env.out, env.err, env.interrupted);
    Cli cli(o, env);
    return cli.Run();
}

// tavrel-cli's commands against the emulated analyzer on the in-process bus, and its parts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AnalyzerCommands.h"
#include "CaptureRun.h"
#include "CliCommands.h"
#include "CliOptions.h"
#include "DecodeCommand.h"
#include "DescriptorOutput.h"
#include "SafeText.h"
#include "SamplingArgument.h"
#include "AtomicFile.h"
#include "CaptureFiles.h"
#include "tests/support/AnalyzerOnBus.h"
#include "Commands.h"

namespace {

// The window's entry and the command line accept and refuse the same settings.
TEST(CliSamplingArgument, SameArithmeticAndMessagesAsTheWindow)
{
    const struct {
        SamplingMode mode;
        const char* text;
        const char* message;  // nullptr: accepted
        double periodUs;
        TimeBase timeBase;
    } rows[] = {
        {SamplingMode::Period, "0.66", nullptr, 0.66, {1, 3}},
        {SamplingMode::Period, "0.66us", nullptr, 0.66, {1, 3}},
        {SamplingMode::Period, "43.52ms", nullptr, 43520, {7, 255}},
        {SamplingMode::Period, "43.53ms", MSG_OUT_OF_RANGE, 0, {}},
        {SamplingMode::Period, "0.1us", MSG_OUT_OF_RANGE, 0, {}},
        {SamplingMode::Period, "abc", MSG_NOT_A_NUMBER, 0, {}},
        {SamplingMode::Period, "1.5MHz", MSG_NOT_A_NUMBER, 0, {}},
        {SamplingMode::Period, "", MSG_NOT_A_NUMBER, 0, {}},
        {SamplingMode::Frequency, "1kHz", nullptr, 1000, {3, 187}},
        {SamplingMode::Frequency, "6.25MHz", nullptr, 0.16, {1, 0}},
        {SamplingMode::Frequency, "6250", nullptr, 0.16, {1, 0}},
        {SamplingMode::Frequency, "0.025khz", nullptr, 40000, {7, 234}},
        {SamplingMode::Frequency, "6.26MHz", MSG_OUT_OF_RANGE, 0, {}},
        {SamplingMode::Frequency, "0", MSG_OUT_OF_RANGE, 0, {}},
        // As sigrok-cli users write them: k and M, an optional Hz, and periods in ns, us, ms, s.
        {SamplingMode::Frequency, "1M", nullptr, 1, {1, 6}},
        {SamplingMode::Frequency, "1MHz", nullptr, 1, {1, 6}},
        {SamplingMode::Frequency, "1mhz", nullptr, 1, {1, 6}},
        {SamplingMode::Frequency, "500k", nullptr, 2, {1, 12}},
        {SamplingMode::Frequency, "500K", nullptr, 2, {1, 12}},
        {SamplingMode::Frequency, "500000Hz", nullptr, 2, {1, 12}},
        {SamplingMode::Frequency, "1.5e3 Hz", nullptr, 1e3 / 1.5, TimeBaseFor(1e3 / 1.5)},
        {SamplingMode::Frequency, "1m", MSG_NOT_A_NUMBER, 0, {}},
        {SamplingMode::Frequency, "1G", MSG_OUT_OF_RANGE, 0, {}},
        {SamplingMode::Frequency, "22.97Hz", MSG_OUT_OF_RANGE, 0, {}},
        {SamplingMode::Frequency, "22.98Hz", nullptr, 1e6 / 22.98, TimeBaseFor(1e6 / 22.98)},
        {SamplingMode::Period, "2us", nullptr, 2, {1, 12}},
        {SamplingMode::Period, "2000ns", nullptr, 2, {1, 12}},
        {SamplingMode::Period, "10ms", nullptr, 10000, TimeBaseFor(10000)},
        {SamplingMode::Period, "0.01s", nullptr, 10000, TimeBaseFor(10000)},
        {SamplingMode::Period, "10m", MSG_NOT_A_NUMBER, 0, {}},
        {SamplingMode::Period, "159ns", MSG_OUT_OF_RANGE, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const SamplingArgument a = ParseSamplingArgument(row.mode, row.text);
        EXPECT_EQ(a.ok, row.message == nullptr);
        if (row.message == nullptr) {
            EXPECT_DOUBLE_EQ(a.periodUs, row.periodUs);
            EXPECT_EQ(a.timeBase, row.timeBase);
        } else {
            EXPECT_EQ(a.message, row.message);
            EXPECT_NE(a.explanation.find(row.text), std::string::npos);
            EXPECT_EQ(a.explanation.find('\n'), std::string::npos);
        }
    }
}

// Out of range, one line says the range that holds, with the window's message beside it.
TEST(CliSamplingArgument, RefusedLineStatesTheRangeAcceptedAndTheWindowsMessage)
{
    // One range, of what was given: a frequency's never names the periods, nor a period's the
    // frequencies.
    const struct {
        SamplingArgument refused;
        const char* text;
        const char* range;
        const char* otherRange;
    } rows[] = {
        {ParseSamplingArgument(SamplingMode::Frequency, "7MHz"), "'7MHz'", "a frequency of 22.98 Hz to 6.25 MHz",
         "0.16 us to 43.52 ms"},
        {ParseSamplingArgument(SamplingMode::Period, "50ms"), "'50ms'", "a period of 0.16 us to 43.52 ms", "22.98 Hz"},
        {ParseSampleRateArgument("7000000"), "'7000000'", "a sample rate of 22.98 Hz to 6.25 MHz", "0.16 us"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string line = RefusedSamplingLine(row.refused);
        for (const char* part : {row.text, row.range, MSG_OUT_OF_RANGE})
            EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
        EXPECT_EQ(line.find(row.otherRange), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    EXPECT_NE(RefusedSamplingLine(ParseSamplingArgument(SamplingMode::Frequency, "1m")).find("milli"), std::string::npos);
}

// The analyzer's fastest rate (a sample each 0.16 us) and its neighbours, on both commands that
// take a rate: a raw capture made at a rate capture takes is decoded at that rate. decode's lower
// bound is 1 Hz, for a file without a rate; capture's the analyzer's slowest.
TEST(CliSamplingArgument, TheRangesBoundsAreTakenAndJustOutsideRefused)
{
    const struct {
        const char* rate;
        bool decodeTakes, captureTakes;
    } rows[] = {
        {"6.25M", true, true},    {"6.25MHz", true, true},  {"6250k", true, true}, {"6250000Hz", true, true},
        {"6M", true, true},       {"6000k", true, true},    {"6.26M", false, false}, {"6251k", false, false},
        {"22.98Hz", true, true},  {"22.97Hz", true, false}, {"1Hz", true, false},   {"0.99Hz", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(ParseSamplingArgument(SamplingMode::Frequency, row.rate).ok, row.captureTakes);
        std::ostringstream out, err;
        RunDecodeCommand({"/nonexistent/x.bin", "--samplerate", row.rate, "-P", "uart"}, out, err);
        const bool refused = err.str().find("--samplerate needs a rate of 1 Hz to 6.25 MHz") != std::string::npos;
        EXPECT_EQ(!refused, row.decodeTakes) << err.str();
    }
}

TEST(CliSamplingArgument, SaysWhenTheAnalyzerSamplesAtAnotherRate)
{
    const struct {
        SamplingMode mode;
        const char* text;
        const char* note;  // nullptr: the rate asked is the rate sampled
    } rows[] = {
        {SamplingMode::Frequency, "1M", "samples at 857.143 kHz (every 1.16667 us), not at the 1 MHz asked"},
        {SamplingMode::Frequency, "1.5MHz", nullptr},
        {SamplingMode::Frequency, "500k", "samples at 461.538 kHz"},
        {SamplingMode::Period, "0.66", "samples at 1.5 MHz (every 0.666667 us), not every 0.66 us as asked"},
        {SamplingMode::Period, "43.52ms", "samples at 22.8882 Hz (every 43690.7 us)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<std::string> note = OtherRateNote(ParseSamplingArgument(row.mode, row.text));
        ASSERT_EQ(note.has_value(), row.note != nullptr) << note.value_or("");
        if (row.note != nullptr) {
            EXPECT_NE(note->find(row.note), std::string::npos) << *note;
        }
    }
}

// --samplerate as sigrok-cli takes a rate: a number without a unit is in Hz (where --frequency
// counts in kHz); with one it reads as a frequency, through the same check and the same note.
TEST(CliSamplingArgument, SampleRateWithoutAUnitIsInHertz)
{
    const struct {
        const char* text;
        const char* message;  // nullptr: accepted
        double periodUs;
        const char* explanation;  // a part of it, when refused
    } rows[] = {
        {"1000000", nullptr, 1, ""},
        {"1500000Hz", nullptr, 1e6 / 1.5e6, ""},
        {"250k", nullptr, 4, ""},
        {"100kHz", nullptr, 10, ""},
        {"1M", nullptr, 1, ""},
        {"6.25M", nullptr, 0.16, ""},
        {"250", nullptr, 4000, ""},
        {"25.", nullptr, 40000, ""},
        {"22.97", MSG_OUT_OF_RANGE, 0, "'22.97' is out of range: the analyzer takes a sample rate of 22.98 Hz to 6.25 MHz"},
        {"6.26M", MSG_OUT_OF_RANGE, 0, "'6.26M' is out of range"},
        {"fast", MSG_NOT_A_NUMBER, 0, "'fast' is not a rate: a number with an optional unit Hz, k or kHz, M or MHz"},
        {"1,5", MSG_NOT_A_NUMBER, 0, "without one, Hz"},
        {"1m", MSG_NOT_A_NUMBER, 0, "m would be milli"},
        {"", MSG_NOT_A_NUMBER, 0, "'' is not a rate"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const SamplingArgument a = ParseSampleRateArgument(row.text);
        EXPECT_EQ(a.ok, row.message == nullptr);
        if (row.message == nullptr) {
            EXPECT_DOUBLE_EQ(a.periodUs, row.periodUs);
            EXPECT_EQ(a.timeBase, TimeBaseFor(row.periodUs));
        } else {
            EXPECT_EQ(a.message, row.message);
            EXPECT_NE(a.explanation.find(row.explanation), std::string::npos) << a.explanation;
        }
    }
    EXPECT_NE(OtherRateNote(ParseSampleRateArgument("1000000")).value_or("").find("not at the 1 MHz asked"),
              std::string::npos);
    EXPECT_FALSE(OtherRateNote(ParseSampleRateArgument("1.5M")));
}

TEST(CliSafeText, ControlSequencesAndBrokenUtf8NeverReachTheTerminalOrTheJson)
{
    const struct {
        std::string in, printable, json;
    } rows[] = {
        {"SDA", "SDA", "\"SDA\""},
        {"\xe6\x97\xb6\xe9\x92\x9f\tCLK", "\xe6\x97\xb6\xe9\x92\x9f\tCLK", "\"\xe6\x97\xb6\xe9\x92\x9f\\tCLK\""},
        {"a\x1b[2Jb", "a\\x1b[2Jb", "\"a\\u001b[2Jb\""},
        {"a\rb\nc\x7f", "a\\x0db\\x0ac\\x7f", "\"a\\u000db\\nc\\u007f\""},
        {"\xc2\x9b" "31m", "\\x9b" "31m", "\"\\u009b" "31m\""},  // C1 CSI
        {"x\xffy\xe6\x97", "x\\xffy\\xe6\\x97", "\"x\\ufffdy\\ufffd\\ufffd\""},
        {"q\"b\\", "q\"b\\", "\"q\\\"b\\\\\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(PrintableText(row.in), row.printable);
        EXPECT_EQ(JsonString(row.in), row.json);
    }
}

TEST(CliFailedChunks, RunsOfTheSameKindAreJoined)
{
    const std::vector<ChunkFailure> failures{{5, 0, 200, -EPIPE},   {7, 0, 200, -ETIMEDOUT}, {8, 0, 200, -ETIMEDOUT},
                                             {9, 0, 200, -ETIMEDOUT}, {12, 57, 200, 0},      {13, 0, 200, 0},
                                             {14, 0, 200, 0},        {163, 0, 168, 0}};
    EXPECT_EQ(DescribeFailedChunks(failures),
              "5 (stall), 7-9 (timeout), 12 (57 of 200 bytes), 13-14 (nothing arrived), 163 (nothing arrived)");
}

struct CliRun : AnalyzerOnBus {
    std::ostringstream out, err;
    CliEnvironment env{usb, clock, out, err, false, nullptr};
    int Run(const std::vector<std::string>& args) { return RunCli(args, env); }
};

TEST(Cli, ExitCodesAndMessages)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exit;
        const char* err;  // a part of the one line on stderr; "" for none
        const char* out;
        bool accessible = true;
        bool openFails = false;
    } rows[] = {
        {"no command", {}, 1, "no command given", ""},
        {"unknown command", {"frobnicate"}, 1, "unknown command 'frobnicate'", ""},
        {"unknown option", {"status", "--fast"}, 1, "unknown option '--fast'", ""},
        {"both settings", {"capture", "--period", "1us", "--frequency", "1MHz", "-o", "x.sr"}, 1,
         "either --period or --frequency", ""},
        {"a rate and a frequency", {"capture", "--samplerate", "1M", "--frequency", "1M", "-o", "x.sr"}, 1,
         "either --period or --frequency or --samplerate", ""},
        {"rate out of range", {"capture", "--samplerate", "7M", "-o", "x.vcd"}, 1,
         "'7M' is out of range: the analyzer takes a sample rate of 22.98 Hz to 6.25 MHz (the window says: ", ""},
        {"abbreviated option", {"capture", "--freq", "1M", "-o", "x.vcd"}, 1, "unknown option '--freq'", ""},
        {"value missing", {"capture", "--period", "1us", "-o"}, 1, "-o needs a value", ""},
        {"no output", {"capture", "--period", "1us"}, 1, "needs -o FILE", ""},
        {"bad timeout", {"capture", "--period", "1us", "--timeout", "soon", "-o", "x.sr"}, 1, "--timeout needs", ""},
        {"too many names", {"capture", "--period", "1us", "-o", "x.sr", "--channel-names", "a,b,c,d,e,f,g,h,i"}, 1,
         "at most 8 names", ""},
        {"name the file cannot hold", {"capture", "--period", "1us", "-o", "x.vcd", "--channel-names", "a,$end"}, 1,
         "channel D2's name holds \"$end\"", ""},
        {"status", {"status"}, 0, "", "idle\n"},
        {"status, quiet", {"--quiet", "status"}, 0, "", ""},
        {"no permission", {"status"}, 2,
         "no permission to open the analyzer at /dev/bus/usb/001/002: install the udev rule 60-tavrel-logic-analyzer.rules",
         "", false, true},
        {"version", {"--version"}, 0, "", "tavrel-cli 0.1\n"},
        {"decode goes to its command", {"decode", "x.sr", "--quiet"}, 1, "tavrel-cli decode: unknown option '--quiet'", ""},
        // Each refused before anything is sent (the table checks that nothing was).
        {"timeout 0", {"capture", "--period", "1us", "--timeout", "0", "-o", "x.sr"}, 1, "--timeout needs", ""},
        {"timeout -0", {"capture", "--period", "1us", "--timeout", "-0", "-o", "x.sr"}, 1, "--timeout needs", ""},
        {"timeout inf", {"capture", "--period", "1us", "--timeout", "inf", "-o", "x.sr"}, 1, "--timeout needs", ""},
        {"timeout 1e999", {"capture", "--period", "1us", "--timeout=1e999", "-o", "x.sr"}, 1, "--timeout needs", ""},
        // Eight names pass the names' check: what stops this capture is the folder, found before anything is sent.
        {"eight names", {"capture", "--period", "1us", "-o", "/nonexistent/x.sr", "--channel-names", "a,b,c,d,e,f,g,h"},
         1, "cannot write /nonexistent/x.sr: the folder /nonexistent does not exist", ""},
        {"option=value", {"capture", "--frequency=1M", "--output=/nonexistent/x.sr"}, 1,
         "the folder /nonexistent does not exist", ""},
        {"output is a folder", {"capture", "--period", "1us", "-o", "/tmp", "--format", "sr"}, 1, "cannot write /tmp: it is a folder", ""},
        {"output is a device", {"capture", "--period", "1us", "-o", "/dev/null", "--format", "vcd"}, 1,
         "cannot write /dev/null: it is a device", ""},
        {"unknown format", {"capture", "--period", "1us", "-o", "-", "--format", "txt"}, 1,
         "--format takes sr, vcd, csv or bin, not 'txt'", ""},
        {"frequency in milli", {"capture", "--frequency", "1m", "-o", "x.vcd"}, 1, "m would be milli", ""},
        {"out of range", {"capture", "--frequency", "7MHz", "-o", "x.vcd"}, 1, "22.98 Hz to 6.25 MHz (the window says: 所填参数超出范围", ""},
        {"option of another command", {"status", "--period", "1us"}, 1, "status takes no option --period", ""},
        {"json is not for capture", {"capture", "--json", "--period", "1us", "-o", "x.sr"}, 1,
         "capture takes no option --json", ""},
        {"flag with a value", {"status", "--json=yes"}, 1, "--json takes no value", ""},
        {"status as json", {"status", "--json"}, 0, "", "{\"state\":\"idle\",\"code\":0}\n"},
        {"scan as json", {"scan", "--json"}, 0, "",
         "{\"analyzers\":[{\"bus\":\"001\",\"device\":\"002\",\"node\":\"/dev/bus/usb/001/002\",\"may_open\":true}]}\n"},
        {"info of a device", {"info", "/dev/zero"}, 1, "cannot read /dev/zero: it is a device, not a capture file", ""},
        {"info of a folder", {"info", "/tmp"}, 1, "cannot read /tmp: it is a folder", ""},
        {"convert of a device", {"convert", "/dev/zero", "-o", "x.vcd"}, 1, "cannot read /dev/zero: it is a device", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CliRun run;
        run.usb.SetNodeAccessible(run.device, row.accessible);
        run.usb.SetOpenFails(run.device, row.openFails);
        EXPECT_EQ(run.Run(row.args), row.exit);
        const std::string err = run.err.str();
        if (*row.err == '\0') {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(row.err), std::string::npos) << row.name << ": " << err;
            // (The decode command adds its own usage.)
            if (std::string(row.name) != "decode goes to its command") {
                EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            }
        }
        if (std::string(row.name) != "decode goes to its command") {
            EXPECT_EQ(run.out.str(), row.out);
        }
        // A refused command line sends nothing.
        if (row.exit == 1) {
            EXPECT_TRUE(run.analyzer.Requests().empty());
        }
    }
}

// A temporary folder for the tests' files, removed at the end.
struct TempFolder {
    std::filesystem::path path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "tavrel-cli-test.XXXXXX").string();
        return std::filesystem::path(mkdtemp(name.data()));
    }();
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// An environment variable set for one test, and put back as it was.
class ScopedEnvironment {
public:
    // nullopt: unset.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* was = std::getenv(name))
            was_ = was;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (was_)
            ::setenv(name_, was_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> was_;
};


// The note that the analyzer samples at another rate than asked comes once an analyzer took the
// setting: never when there is none, or when it does not answer; and with --samplerate as with
// --frequency.
TEST(Cli, TheRateNoteComesOnceTheAnalyzerTookTheSetting)
{
    TempFolder dir;
    const std::string note = "tavrel-cli: the analyzer samples at 857.143 kHz (every 1.16667 us), not at the 1 MHz asked";
    enum class Bus { Analyzer, NoAnalyzer, TimeBaseUnanswered };
    const struct {
        const char* name;
        Bus bus;
        std::vector<std::string> args;
        int exit;
        bool noted;
        const char* err;  // a part of the last line
    } rows[] = {
        {"frequency", Bus::Analyzer, {"capture", "--frequency", "1M", "-o", dir / "f.sr"}, 0, true, ""},
        {"rate", Bus::Analyzer, {"capture", "--samplerate", "1000000", "-o", dir / "r.sr"}, 0, true, ""},
        {"rate taken as asked", Bus::Analyzer, {"capture", "--samplerate=1.5M", "-o", dir / "s.sr"}, 0, false, ""},
        {"quiet", Bus::Analyzer, {"--quiet", "capture", "--samplerate", "1M", "-o", dir / "q.sr"}, 0, false, ""},
        {"no analyzer", Bus::NoAnalyzer, {"capture", "--samplerate", "1M", "-o", dir / "n.sr"}, 2, false, "no analyzer"},
        {"no answer", Bus::TimeBaseUnanswered, {"capture", "--frequency", "1M", "-o", dir / "t.sr"}, 3, false,
         "no valid answer to the time base"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CliRun run;
        InProcessUsb empty(&run.clock);
        empty.AddBus("001");
        CliEnvironment env{row.bus == Bus::NoAnalyzer ? static_cast<UsbApi&>(empty) : run.usb, run.clock, run.out, run.err};
        if (row.bus == Bus::TimeBaseUnanswered)
            run.analyzer.ScriptReplies(REQ_SET_TIMEBASE, {{-ETIMEDOUT}, {-ETIMEDOUT}, {-ETIMEDOUT}});
        EXPECT_EQ(RunCli(row.args, env), row.exit);
        const std::string err = run.err.str();
        EXPECT_EQ(err.find(note) != std::string::npos, row.noted) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), (row.noted ? 1 : 0) + (*row.err == '\0' ? 0 : 1)) << err;
        EXPECT_NE(err.find(row.err), std::string::npos) << err;
    }
    // The file records the rate the analyzer sampled at.
    CliRun info;
    ASSERT_EQ(info.Run({"info", dir / "r.sr"}), 0);
    EXPECT_NE(info.out.str().find("sample rate: 857.143 kHz"), std::string::npos) << info.out.str();
}

// A raw capture of the emulated analyzer at 1.5 MHz, which carries UART text on D3.
std::string UartRawFile(const TempFolder& dir)
{
    const std::string raw = dir / "uart.bin";
    EXPECT_TRUE(SaveLogicData(ReadBackData(EmulatedAnalyzer::Signals(1, 3)), raw, CaptureFormat::Raw).Ok());
    return raw;
}

// Bytes written into a pipe by a thread of their own, the read end given as standard input.
struct PipedInput {
    explicit PipedInput(std::string bytes)
    {
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        writer = std::jthread([this, bytes = std::move(bytes)] {
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(ends[1], bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;  // the reader stopped early
                done += static_cast<std::size_t>(n);
            }
            ::close(ends[1]);
        });
    }
    ~PipedInput()
    {
        ::close(ends[0]);
        writer.join();
    }
    int ends[2] = {-1, -1};
    std::jthread writer;
};

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// decode takes its capture as an argument, with -i as sigrok-cli does, or from standard input
// with "-" in either place: in each format capture -o - writes, told by its first bytes; the
// annotations are the same as of the file.
TEST(Cli, DecodeTakesTheCaptureByNameWithIOrOnStandardInput)
{
    TempFolder dir;
    const std::string raw = UartRawFile(dir);
    const LogicData data = ReadBackData(EmulatedAnalyzer::Signals(1, 3), DefaultChannelNames(),
                                        SamplingSetting{1e6 / 1.5e6, TimeBase{1, 3}});
    ASSERT_TRUE(SaveLogicData(data, dir / "uart.sr", CaptureFormat::SigrokSession).Ok());
    ASSERT_TRUE(SaveLogicData(data, dir / "uart.vcd", CaptureFormat::Vcd).Ok());
    const std::vector<std::string> decoder = {"-P", "uart:rx=D3:baudrate=115200", "-A", "uart=rx-data"};
    const auto words = [&](std::vector<std::string> head) {
        head.insert(head.end(), decoder.begin(), decoder.end());
        return head;
    };
    CliRun byName;
    ASSERT_EQ(byName.Run(words({"decode", raw, "--samplerate", "1.5M"})), 0) << byName.err.str();
    const std::string annotations = byName.out.str();
    ASSERT_NE(annotations.find("uart-1: "), std::string::npos) << annotations;

    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;  // standard input's bytes
    } rows[] = {
        {"-i FILE", words({"decode", "-i", raw, "--samplerate", "1500000"}), ""},
        {"--input-file=FILE", words({"decode", "--input-file=" + raw, "--samplerate", "1.5M"}), ""},
        {"a session", words({"decode", dir / "uart.sr"}), ""},
        {"- with raw samples", words({"decode", "-", "--samplerate", "1.5M"}), FileBytes(raw)},
        {"-i - with a session", words({"decode", "-i", "-"}), FileBytes(dir / "uart.sr")},
        {"- with a VCD", words({"decode", "-"}), FileBytes(dir / "uart.vcd")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PipedInput input(row.input);
        CliRun run;
        run.env.input = input.ends[0];
        EXPECT_EQ(run.Run(row.args), 0) << run.err.str();
        EXPECT_EQ(run.out.str(), annotations);
        EXPECT_EQ(run.err.str(), "");
    }
}

// Standard input that holds no capture of the analyzer is refused in one line, as a file is.
TEST(Cli, DecodeOfStandardInputRefusesWhatIsNoCapture)
{
    TempFolder dir;
    const std::string raw = FileBytes(UartRawFile(dir));
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string err;  // the whole of stderr
    } rows[] = {
        {"raw without a rate", {"decode", "-", "-P", "uart"}, raw, "tavrel-cli decode: a raw capture needs --samplerate\n"},
        {"short", {"decode", "-", "--samplerate", "1M", "-P", "uart"}, raw.substr(0, 100),
         "tavrel-cli decode: standard input holds 100 bytes, not the 32768 of a capture\n"},
        {"nothing", {"decode", "-", "--samplerate", "1M", "-P", "uart"}, "",
         "tavrel-cli decode: standard input holds 0 bytes, not the 32768 of a capture\n"},
        {"long", {"decode", "-", "--samplerate", "1M", "-P", "uart"}, raw + raw,
         "tavrel-cli decode: standard input holds more than the 32768 bytes of a capture\n"},
        {"a broken session", {"decode", "-", "-P", "uart"}, std::string("PK\x03\x04", 4) + "garbage",
         "tavrel-cli decode: standard input: not a readable zip archive: "},
        {"two inputs", {"decode", "-", "-i", "x.sr", "-P", "uart"}, "",
         "tavrel-cli decode: one capture file only ('-' is a second one)\n"},
        {"-i without a file", {"decode", "-P", "uart", "-i"}, "", "tavrel-cli decode: -i needs a value\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PipedInput input(row.input);
        CliRun run;
        run.env.input = input.ends[0];
        EXPECT_EQ(run.Run(row.args), 1);
        EXPECT_TRUE(run.err.str().starts_with(row.err)) << run.err.str();
        EXPECT_EQ(run.out.str(), "");
    }    // A terminal would keep the command waiting for a capture that never comes.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int typed = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(typed, 0);
    CliRun run;
    run.env.input = typed;
    EXPECT_EQ(run.Run({"decode", "-", "-P", "uart"}), 1);
    EXPECT_TRUE(run.err.str().starts_with("tavrel-cli decode: standard input is a terminal")) << run.err.str();
    ::close(typed);
    ::close(terminal);
}

// Every line that echoes what was typed (a command, an option, a value, a file's or a decoder's
// name) shows an ESC, a CR and a BEL as visible escapes, on every command.
TEST(Cli, ErrorsNeverEchoControlSequences)
{
    const std::string evil = "x\x1b[31mred\rover\x07";
    const std::string shown = "x\\x1b[31mred\\x0dover\\x07";
    TempFolder dir;
    const std::string raw = dir / "x.bin";
    std::filesystem::resize_file((std::ofstream(raw), raw), SAMPLE_COUNT);
    const std::vector<std::vector<std::string>> rows = {
        {evil},
        {"status", "--" + evil},
        {"status", evil},
        {"capture", "--period", "1us", "--timeout", evil, "-o", "x.sr"},
        {"capture", "--frequency", evil, "-o", "x.sr"},
        {"capture", "--period", "1us", "-o", "x.sr", "--format", evil},
        {"capture", "--period", "1us", "-o", "/nonexistent" + evil + "/x.sr"},
        {"info", "/nonexistent/" + evil + ".sr"},
        {"convert", "/nonexistent/" + evil + ".sr", "-o", "x.vcd"},
        {"decode", "/nonexistent/" + evil + ".bin", "--samplerate", "1M", "-P", "uart"},
        {"decode", "/nonexistent/x.bin", "--samplerate", evil, "-P", "uart"},
        {"decode", "/nonexistent/x.bin", "--" + evil},
        {"decode", "/nonexistent/x.bin", evil},
        {"decode", raw, "--samplerate", "1M", "-P", evil},
        {"decode", raw, "--samplerate", "1M", "-P", "uart:" + evil + "=D1"},
        {"decode", raw, "--samplerate", "1M", "-P", "uart:rx=D1", "-A", evil},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(testing::PrintToString(args));
        CliRun run;
        EXPECT_EQ(run.Run(args), 1);
        const std::string err = run.err.str();
        EXPECT_NE(err.find(shown), std::string::npos) << err;
        for (const char c : {'\x1b', '\r', '\x07'})
            EXPECT_EQ(err.find(c), std::string::npos) << err;
    }
}

// Standard output on a full disk (/dev/full): every command that prints says so in one line at
// the end and fails, instead of ending 0 with its output lost; nothing else is said about it.
TEST(Cli, WriteErrorsOnStandardOutputAreSaidOnceAndFail)
{
    TempFolder dir;
    LogicData capture = ReadBackData(SampleArray{});
    std::uint32_t noise = 7;
    for (std::uint8_t& sample : capture.units)
        sample = static_cast<std::uint8_t>((noise = noise * 1664525u + 1013904223u) >> 24);
    ASSERT_TRUE(SaveLogicData(capture, dir / "in.sr", CaptureFormat::SigrokSession).Ok());
    ASSERT_TRUE(SaveLogicData(capture, dir / "in.bin", CaptureFormat::Raw).Ok());
    const std::vector<std::vector<std::string>> rows = {
        {"status"},
        {"status", "--json"},
        {"scan", "--json"},
        {"info", dir / "in.sr"},
        {"info", "--json", dir / "in.sr"},
        {"--help"},
        {"convert", dir / "in.sr", "-o", "-", "--format", "csv"},
        {"capture", "--frequency", "1.5MHz", "-o", "-"},
        {"decode", "--list"},
        {"decode", dir / "in.bin", "--samplerate", "1M", "-P", "uart:rx=D1"},
    };
    // A capture that did not reach standard output is kept in the history, here in the test's folder.
    const ScopedEnvironment history("XDG_DATA_HOME", dir / "data");
    for (const auto& args : rows) {
        SCOPED_TRACE(testing::PrintToString(args));
        AnalyzerOnBus bus;
        DescriptorOutput full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        std::ostream out(&full);
        std::ostringstream err;
        CliEnvironment env{bus.usb, bus.clock, out, err, false, nullptr};
        env.outError = [&full] { return full.Error(); };
        EXPECT_EQ(RunCli(args, env), 1);
        const std::string said = err.str();
        const std::string kept = args[0] == "capture" ? "tavrel-cli: the capture is kept in " + dir / "data/tavrel/captures/" : "";
        EXPECT_TRUE(said.starts_with(kept)) << said;
        EXPECT_TRUE(said.ends_with("tavrel-cli: write error: No space left on device\n")) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), kept.empty() ? 1 : 2) << said;
        EXPECT_EQ(full.Close(), 0) << "said twice";
    }
}

// On a terminal each line goes out as it ends (annotations show as the decoders give them);
// elsewhere the lines wait for a large block or the end.
TEST(CliDescriptorOutput, ATerminalGetsEachLineAsItEnds)
{
    for (const bool lineBuffered : {true, false}) {
        SCOPED_TRACE(lineBuffered);
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
        DescriptorOutput buffer(pipe[1], lineBuffered);
        std::ostream out(&buffer);
        out << "uart-1: " << 'A' << '\n' << "uart-1: ";
        char got[64] = {};
        const ssize_t n = ::read(pipe[0], got, sizeof got);
        EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), lineBuffered ? "uart-1: A\n" : "");
        EXPECT_EQ(buffer.Close(), 0);
        ::close(pipe[0]);
    }
}

// A capture whose file cannot take its name (a rename refused as a sticky folder refuses it,
// after the check let it through) is kept, never thrown away: in the history, or beside the
// file when the history is off; one line says where, and the exit is 1.
std::string refusedName;
int RefusedRename(const char* from, const char* to)
{
    if (to == refusedName) {
        errno = EPERM;
        return -1;
    }
    return ::rename(from, to);
}

TEST(Cli, ACaptureThatCannotBeWrittenIsKeptAndTheLineSaysWhere)
{
    TempFolder dir;
    refusedName = dir / "x.sr";
    SetRenameCallForTests(&RefusedRename);
    const struct Restore {
        ~Restore() { SetRenameCallForTests(nullptr); }
    } restore;
    const struct {
        const char* name;
        std::optional<std::string> dataHome, home;
        std::string keptIn;
    } rows[] = {
        {"in the history", dir / "data", std::nullopt, dir / "data/tavrel/captures/"},
        {"beside the file", std::nullopt, std::nullopt, dir / "x-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedEnvironment dataHome("XDG_DATA_HOME", row.dataHome), home("HOME", row.home);
        CliRun run;
        EXPECT_EQ(run.Run({"capture", "--frequency", "1.5MHz", "-o", refusedName}), 1);
        const std::string err = run.err.str();
        const std::string line = "tavrel-cli: cannot write " + refusedName +
                                 ": cannot replace the file: Operation not permitted; the capture is kept in ";
        ASSERT_TRUE(err.starts_with(line + row.keptIn)) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        const std::string kept = err.substr(line.size(), err.size() - line.size() - 1);
        EXPECT_TRUE(kept.ends_with(".sr")) << kept;
        const LogicOpenResult opened = OpenLogicData(kept);
        ASSERT_TRUE(opened.data) << opened.error;
        const SampleArray& memory = run.analyzer.Memory();
        EXPECT_TRUE(opened.data->units == std::vector<std::uint8_t>(memory.begin(), memory.end()));
        EXPECT_FALSE(std::filesystem::exists(refusedName));
    }
}

// A FIFO, a folder or a device gives one clear line at once (a blocked open would hang the test);
// a raw capture of the wrong size is refused by its size, without reading it.
TEST(Cli, OnlyRegularFilesOfTheRightSizeAreRead)
{
    TempFolder dir;
    ASSERT_EQ(mkfifo((dir / "fifo.sr").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.bin");
    {
        std::ofstream sparse(dir / "sparse.bin");
    }
    std::filesystem::resize_file(dir / "sparse.bin", 3ull << 30);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{"info", dir / "fifo.sr"}, "it is a FIFO, not a capture file"},
        {{"convert", dir / "fifo.sr", "-o", dir / "x.vcd"}, "it is a FIFO"},
        {{"decode", dir / "fifo.sr", "-P", "uart"}, "it is a FIFO"},
        {{"decode", "/dev/zero", "-P", "uart"}, "it is a device"},
        {{"decode", dir / "folder.bin", "--samplerate", "1M", "-P", "uart"}, "it is a folder"},
        {{"decode", dir / "sparse.bin", "--samplerate", "1M", "-P", "uart"}, "holds 3221225472 bytes, not the 32768"},
        {{"decode", dir / "sparse.bin", "--samplerate", "inf", "-P", "uart"}, "--samplerate needs a rate of 1 Hz to 6.25 MHz"},
        {{"decode", dir / "sparse.bin", "--samplerate=1e300", "-P", "uart"}, "not '1e300'"},
        {{"decode", dir / "sparse.bin", "--samplerate", "0", "-P", "uart"}, "not '0'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        CliRun run;
        EXPECT_EQ(run.Run(row.args), 1);
        EXPECT_NE(run.err.str().find(row.err), std::string::npos) << run.err.str();
        EXPECT_EQ(run.out.str(), "");
    }
}

// A file without a sample rate is never decoded at a rate made up for the window's display.
TEST(Cli, DecodeOfAFileWithoutARateNeedsOne)
{
    TempFolder dir;
    LogicData data = ReadBackData(SampleArray{});
    data.sampling.reset();
    ASSERT_TRUE(SaveLogicData(data, dir / "norate.vcd", CaptureFormat::Vcd).Ok());
    CliRun run;
    EXPECT_EQ(run.Run({"decode", dir / "norate.vcd", "-P", "uart:rx=D1"}), 1);
    EXPECT_NE(run.err.str().find("norate.vcd has no sample rate: give it with --samplerate"), std::string::npos)
        << run.err.str();
    EXPECT_EQ(run.out.str(), "");
}

// -o - writes the very bytes of the file to stdout; what is said goes to stderr.
TEST(Cli, OutputToStdoutHoldsTheFilesBytes)
{
    TempFolder dir;
    SampleArray samples{};
    samples[5] = 0x81;
    ASSERT_TRUE(SaveLogicData(ReadBackData(samples), dir / "in.vcd", CaptureFormat::Vcd).Ok());
    for (const char* format : {"vcd", "csv", "bin"}) {
        SCOPED_TRACE(format);
        const std::string file = dir / (std::string("out.") + format);
        CliRun toFile, toStdout;
        ASSERT_EQ(toFile.Run({"convert", dir / "in.vcd", "-o", file}), 0);
        ASSERT_EQ(toStdout.Run({"convert", dir / "in.vcd", "-o", "-", "--format", format}), 0) << toStdout.err.str();
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(toStdout.out.str(), bytes);
        EXPECT_EQ(toStdout.err.str(), "");
    }
    CliRun byDefault;
    ASSERT_EQ(byDefault.Run({"convert", dir / "in.vcd", "-o", "-"}), 0);
    EXPECT_TRUE(byDefault.out.str().starts_with("$")) << "VCD without --format";
}

// Into a file written as its samples come, convert passes a session's samples through piece by
// piece: the file is byte for byte the one the whole data makes, with units of three bytes that
// the reader's megabyte blocks split. A session damaged part-way leaves the output as it was.
TEST(Cli, ConvertIntoAFileStreamsTheSamplesThrough)
{
    TempFolder dir;
    LogicData data;
    data.unitSize = 3;
    data.channelNames = DefaultChannelNameList(20);
    data.channelNames[17] = "CS#";
    data.sampling = SamplingSetting{0.5, std::nullopt};
    data.units.resize(3 * 360'000);
    std::uint32_t noise = 7;
    for (std::size_t i = 0; i < data.units.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        data.units[i] = (noise >> 24) < 8 ? static_cast<std::uint8_t>(noise) : data.units[i >= 3 ? i - 3 : i];
    }
    const std::string in = dir / "in.sr";
    ASSERT_TRUE(SaveLogicData(data, in, CaptureFormat::SigrokSession).Ok());
    for (const auto& [extension, format] : {std::pair{".vcd", CaptureFormat::Vcd}, std::pair{".csv", CaptureFormat::Csv},
                                           std::pair{".bin", CaptureFormat::Raw}}) {
        SCOPED_TRACE(extension);
        const std::string out = dir / (std::string("out") + extension);
        CliRun run;
        ASSERT_EQ(run.Run({"convert", in, "-o", out}), 0) << run.err.str();
        std::ostringstream whole;
        ASSERT_TRUE(WriteLogicDataToStream(data, whole, format).Ok());
        std::ifstream written(out, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(written), {}) == whole.str());
    }
    // Damaged: nothing replaces what was there.
    {
        std::fstream f(in, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(in) / 2));
        f.write("\xde\xad\xbe\xef\xde\xad\xbe\xef", 8);
    }
    const std::string kept = dir / "kept.csv";
    { std::ofstream(kept) << "kept\n"; }
    CliRun damaged;
    EXPECT_EQ(damaged.Run({"convert", in, "-o", kept}), 1);
    EXPECT_NE(damaged.err.str().find("cannot read " + in), std::string::npos) << damaged.err.str();
    std::ifstream still(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(still), {}), "kept\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 5) << "a temporary file was left";
}

// Names from another tool's file reach the terminal without control sequences, and scripts get
// them in JSON. Tavrel's own writers refuse such names, so the file is written by hand.
TEST(Cli, InfoPrintsNamesFromTheFileSafely)
{
    TempFolder dir;
    {
        std::ofstream vcd(dir / "names.vcd", std::ios::binary);
        vcd << "$timescale 1 us $end\n$scope module top $end\n"
               "$var wire 1 ! ok $end\n$var wire 1 \" red\x1b[31m $end\n$var wire 1 # quote\" $end\n"
               "$upscope $end\n$enddefinitions $end\n#0\n0!\n0\"\n0#\n#10\n1!\n#20\n";
    }
    CliRun text, json;
    ASSERT_EQ(text.Run({"info", dir / "names.vcd"}), 0) << text.err.str();
    EXPECT_NE(text.out.str().find("channel names: ok,"), std::string::npos) << text.out.str();
    EXPECT_EQ(text.out.str().find('\x1b'), std::string::npos);
    EXPECT_EQ(text.err.str().find('\x1b'), std::string::npos);
    ASSERT_EQ(json.Run({"info", "--json", dir / "names.vcd"}), 0) << json.err.str();
    const std::string o = json.out.str();
    EXPECT_TRUE(o.starts_with("{\"file\":") && o.ends_with("}\n")) << o;
    EXPECT_EQ(std::count(o.begin(), o.end(), '\n'), 1);
    EXPECT_EQ(o.find('\x1b'), std::string::npos) << o;
    for (const char* part : {"\"sample_rate_hz\":", "\"channel_names\":[\"ok\",", "\"quote\\\"\""})
        EXPECT_NE(o.find(part), std::string::npos) << part << " in " << o;
}

// Every command answers --help with its own usage, wherever --help stands, and exits 0.
TEST(Cli, EveryCommandHasItsOwnHelp)
{
    for (const std::string& command : CommandNames())
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "--help"}, std::vector<std::string>{"--help", command},
              std::vector<std::string>{command, "--bogus", "-h"}}) {
            SCOPED_TRACE(args[0] + " " + args[1]);
            CliRun run;
            EXPECT_EQ(run.Run(args), 0);
            EXPECT_NE(run.out.str().find("tavrel-cli " + command), std::string::npos) << run.out.str();
            EXPECT_EQ(run.out.str().find("Commands:"), std::string::npos) << "the program's usage, not the command's";
            EXPECT_EQ(run.err.str(), "");
            EXPECT_TRUE(run.analyzer.Requests().empty());
        }
}

// Ctrl-C during a capture: the progress line gets its newline before the one line that says so,
// and the exit code is 130; while the capture runs, Ctrl-C is the command's to answer.
TEST(Cli, InterruptedCaptureEndsTheProgressLineAndExits130)
{
    TempFolder dir;
    CliRun run;
    std::atomic<bool> interrupted{false}, progressOpen{false}, stopsOnInterrupt{false};
    run.env.stderrIsTerminal = true;
    run.env.interrupted = &interrupted;
    run.env.progressLineOpen = &progressOpen;
    run.env.stopsOnInterrupt = &stopsOnInterrupt;
    // The manual clock stands still: the analyzer stays armed until the Ctrl-C.
    std::jthread ctrlC([&] {
        while (!progressOpen.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(stopsOnInterrupt.load());
        interrupted = true;
    });
    EXPECT_EQ(run.Run({"capture", "--period", "1us", "-o", dir / "x.sr"}), 130);
    const std::string err = run.err.str();
    EXPECT_NE(err.find("\x1b[K\ntavrel-cli: interrupted while the analyzer was"), std::string::npos) << err;
    EXPECT_FALSE(progressOpen.load());
    EXPECT_FALSE(stopsOnInterrupt.load());
}

// Ctrl-C that came while the read-back ran ends the capture with 130, whatever else ended the
// read-back (the third timeout, an unplug, or the last chunk), so that a script tells an
// interrupt from a fault of the analyzer.
TEST(Cli, ReadBackExitCodeIs130WheneverCtrlCCame)
{
    const std::vector<ChunkFailure> failed{{5, 0, 200, -ETIMEDOUT}};
    const struct {
        ReadBackEnd end;
        bool chunksFailed, interrupted;
        int exit;
    } rows[] = {
        {ReadBackEnd::Complete, false, false, 0},  {ReadBackEnd::Complete, true, false, 4},
        {ReadBackEnd::TimedOut, true, false, 4},   {ReadBackEnd::Disconnected, true, false, 4},
        {ReadBackEnd::Stopped, true, true, 130},   {ReadBackEnd::TimedOut, true, true, 130},
        {ReadBackEnd::Disconnected, true, true, 130}, {ReadBackEnd::Complete, true, true, 130},
        {ReadBackEnd::Complete, false, true, 130},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.end));
        ReadBackResult rb;
        rb.end = row.end;
        if (row.chunksFailed)
            rb.failedChunks = failed;
        EXPECT_EQ(ReadBackExitCode(rb, row.interrupted), row.exit);
    }
}

TEST(Cli, HelpListsTheExitCodes)
{
    CliRun run;
    EXPECT_EQ(run.Run({"--help"}), 0);
    for (const char* code : {"  0  done", "  1  bad usage", "  2  no analyzer", "  3  the analyzer did not answer",
                             "  4  the capture is incomplete", "  130  interrupted by Ctrl-C"})
        EXPECT_NE(run.out.str().find(code), std::string::npos) << code;
}

}  // namespace

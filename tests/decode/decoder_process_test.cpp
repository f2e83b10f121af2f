// The decoders in their own process: a decoder that crashes, one that never returns and one that
// floods annotations (test decoders in tests/decode/decoders), each stopped or reported while
// this process goes on without ever loading Python; the process that cannot be started; where
// the programs find it; and the protocol between them for texts that need escaping.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DecodeCommand.h"
#include "DecodeHelperPlace.h"
#include "DecodeProtocol.h"
#include "DecodeRun.h"
#include "CaptureFiles.h"
#include "LineBuffer.h"
#include "DecoderCatalog.h"
#include "tests/decode/DecodeTestSupport.h"

namespace {

using namespace std::chrono_literals;

const LogicData& Emulated()
{
    static const LogicData capture = EmulatedCapture(1, 3);
    return capture;
}

const DecoderSetup UART{"uart", {{"baudrate", "115200"}}, {{"rx", 2}}};

TEST(DecoderProcess, ACrashIsOneLineWithItsSignalAndTheNextRunWorks)
{
    const DecodeResult crashed = RunDecoders(Emulated(), {{"tavrel_aborts", {}, {{"data", 0}}}});
    EXPECT_EQ(crashed.failure, DecodeFailure::Crashed);
    EXPECT_EQ(crashed.signal, SIGABRT);
    EXPECT_EQ(crashed.error, "protocol decoder 'tavrel_aborts' crashed: its process was ended by SIGABRT (Aborted)");
    EXPECT_FALSE(crashed.cancelled);
    EXPECT_TRUE(DecoderProcesses().empty());

    const DecodeResult next = RunDecoders(Emulated(), {UART});
    EXPECT_TRUE(next.Ok()) << next.error;
    EXPECT_GT(next.annotations.size(), 1000u);
}

// A run stopped from another thread, as the window's "取消" does: the decoder process is gone and
// the run has returned within a second of the cancel.
TEST(DecoderProcess, CancelStopsADecoderThatNeverReturnsOrFloodsWithinASecond)
{
    for (const char* id : {"tavrel_endless", "tavrel_floods"}) {
        SCOPED_TRACE(id);
        std::atomic<bool> cancel = false;
        std::atomic<std::size_t> annotations = 0;
        DecodeControl control;
        control.cancel = &cancel;
        control.annotation = [&](Annotation&&) { return ++annotations, true; };
        DecodeResult result;
        std::atomic<bool> returned = false;
        std::thread run([&] {
            result = RunDecoders(Emulated(), {{id, {}, {{"data", 0}}}}, control);
            returned = true;
        });
        std::vector<pid_t> children;
        EXPECT_TRUE(WithinBound(10s, [&] { return !(children = DecoderProcesses()).empty(); }));
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(returned);
        cancel = true;
        const bool stopped = WithinBound(1000ms, [&] { return returned.load(); });
        EXPECT_TRUE(stopped);
        for (const pid_t child : children)
            EXPECT_FALSE(ProcessRuns(child)) << child;
        if (!stopped)
            kill(children.at(0), SIGKILL);
        run.join();
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.error, "");
        if (std::string(id) == "tavrel_floods") {
            EXPECT_GT(annotations.load(), 1000u);
        }
    }
}

// Annotations come while the decoder still runs, each text as the decoder wrote it.
TEST(DecoderProcess, AnnotationsStreamWhileTheDecoderRunsAndTheCallerCanStopIt)
{
    std::vector<Annotation> first;
    DecodeControl control;
    control.annotation = [&](Annotation&& a) {
        first.push_back(std::move(a));
        return first.size() < 5000;
    };
    const DecodeResult result = RunDecoders(Emulated(), {{"tavrel_floods", {{"length", "20"}}, {{"data", 0}}}}, control);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.annotations.empty());
    ASSERT_EQ(first.size(), 5000u);
    EXPECT_EQ(first[4999], (Annotation{4999, 5000, "tavrel_floods-1", "tavrel_floods", 0, 0, {"flood 004999 xxxxxxxx", "f"}}));
    EXPECT_TRUE(WithinBound(1000ms, [] { return DecoderProcesses().empty(); }));
}

// The edges of channel D1 (bit 0) in the emulated capture, as a decoder that waits for each sees them.
std::size_t EdgesOfD1()
{
    std::size_t edges = 0;
    for (std::size_t i = 1; i < Emulated().units.size(); ++i)
        edges += ((Emulated().units[i] ^ Emulated().units[i - 1]) & 1) != 0;
    return edges;
}

// Decoders that misbehave (tests/decode/decoders): each run ends with one line saying what went
// wrong, or, for one that only prints, with every annotation.
TEST(DecoderProcess, AHostileDecoderEndsItsRunWithOneLineOrIsHarmless)
{
    struct Row {
        const char* id;
        DecodeFailure failure;
        std::string error;  // how the message starts
        std::size_t annotations;
    };
    const Row rows[] = {
        // Exit status 0 without the run's last record is no success.
        {"tavrel_exits", DecodeFailure::Crashed, "the decoder process ended without finishing the run (exit status 0)", 0},
        // What a decoder prints goes aside; the records arrive whole.
        {"tavrel_prints", DecodeFailure::None, "", EdgesOfD1()},
        // Bytes written into the records end the run: nothing after them can be read.
        {"tavrel_garbage", DecodeFailure::Crashed,
         "the decoder process wrote a line that is no record of a run: '??no record?here'", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const DecodeResult result = RunDecoders(Emulated(), {{row.id, {}, {{"data", 0}}}});
        EXPECT_EQ(result.failure, row.failure);
        EXPECT_TRUE(result.error.starts_with(row.error)) << result.error;
        EXPECT_EQ(row.error.empty(), result.error.empty()) << result.error;
        EXPECT_EQ(result.error.find('\n'), std::string::npos);
        EXPECT_EQ(result.annotations.size(), row.annotations);
        EXPECT_FALSE(result.cancelled);
        EXPECT_TRUE(WithinBound(1000ms, [] { return DecoderProcesses().empty(); }));
    }
}

// The CLI says the same in one line and exit status 1, whatever the decoder did.
TEST(DecoderProcess, CliEndsAFailedRunWithOneLineAndStatusOne)
{
    const std::string raw = WriteRaw(Emulated(), "hostile.bin");
    struct Row { const char* decoder; const char* line; };
    const Row rows[] = {
        {"tavrel_exits", "the decoder process ended without finishing the run (exit status 0)"},
        {"tavrel_garbage", "the decoder process wrote a line that is no record of a run: "},
        {"tavrel_aborts", "protocol decoder 'tavrel_aborts' crashed: its process was ended by SIGABRT"},
        {"tavrel_raises", "protocol decoder 'tavrel_raises' stopped with an error: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.decoder);
        const CommandOutput run = RunShell(std::string(TAVREL_CLI) + " decode " + raw + " --samplerate 1500000 -P " +
                                           row.decoder + ":data=D1 2>&1 >/dev/null");
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
        EXPECT_TRUE(run.out.starts_with("tavrel-cli decode: " + std::string(row.line))) << run.out;
        EXPECT_EQ(std::ranges::count(run.out, '\n'), 1) << run.out;
    }
    const CommandOutput prints = RunShell(std::string(TAVREL_CLI) + " decode " + raw +
                                          " --samplerate 1500000 -P tavrel_prints:data=D1 2>/dev/null");
    EXPECT_EQ(prints.status, 0);
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(prints.out, '\n')), EdgesOfD1());
}

// A line of megabytes arriving in pipe-sized pieces is searched once, not once per piece; one
// past the bound is refused and not kept.
TEST(LineBuffer, ALongLineInSmallPiecesIsSearchedOnceAndOnePastTheBoundIsRefused)
{
    const std::string longLine(std::size_t{4} << 20, 'x');
    const std::string input = "first\n" + longLine + "\nlast\npartial";
    LineBuffer lines(std::size_t{8} << 20);
    std::vector<std::string> got;
    const auto keep = [&](std::string_view line) { return got.emplace_back(line), true; };
    for (std::size_t at = 0; at < input.size(); at += 4096) {
        lines.Append(std::string_view(input).substr(at, 4096));
        EXPECT_TRUE(lines.HandLines(keep));
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "first");
    EXPECT_EQ(got[1].size(), longLine.size());
    EXPECT_EQ(got[2], "last");
    EXPECT_FALSE(lines.Overlong());
    EXPECT_LE(lines.Searched(), input.size() + 16) << "bytes searched for " << input.size() << " read";

    // A caller that stops after one line finds the next one waiting.
    LineBuffer stopped(64);
    stopped.Append("a\nb\n");
    EXPECT_FALSE(stopped.HandLines([](std::string_view) { return false; }));
    EXPECT_TRUE(stopped.HasLine());

    // Exactly the bound is a line; one byte more is not, and nothing after it is taken, whether
    // it comes in pieces or at once after a line.
    struct Row { std::size_t length; std::size_t piece; std::size_t handed; };
    for (const Row row : {Row{1000, 100, 3}, Row{1001, 100, 1}, Row{1000, 4096, 3}, Row{1001, 4096, 1}}) {
        SCOPED_TRACE(testing::Message() << row.length << " in pieces of " << row.piece);
        LineBuffer bounded(1000);
        const std::string input = "a\n" + std::string(row.length, 'y') + "\nnext\n";
        std::size_t handed = 0;
        for (std::size_t at = 0; at < input.size(); at += row.piece) {
            bounded.Append(std::string_view(input).substr(at, row.piece));
            bounded.HandLines([&](std::string_view) { return ++handed, true; });
        }
        EXPECT_EQ(bounded.Overlong(), row.handed == 1);
        EXPECT_EQ(handed, row.handed);
    }
}

// A decoder's single annotation of megabytes arrives whole.
TEST(DecoderProcess, ALargeAnnotationArrivesWhole)
{
    const DecodeResult result = RunDecoders(Emulated(), {{"tavrel_huge", {{"megabytes", "8"}}, {{"data", 0}}}});
    EXPECT_TRUE(result.Ok()) << result.error;
    ASSERT_EQ(result.annotations.size(), 1u);
    ASSERT_EQ(result.annotations[0].texts.size(), 1u);
    EXPECT_EQ(result.annotations[0].texts[0], std::string(std::size_t{8} << 20, 'h'));
}

// A process a decoder started ends with the run: stopped by a cancel, as the window's "取消" and
// the CLI's Ctrl-C stop it, or at the run's own end.
TEST(DecoderProcess, TheProcessesADecoderStartedEndWithTheRun)
{
    for (const char* loop : {"yes", "no"}) {
        SCOPED_TRACE(loop);
        std::atomic<bool> cancel = false;
        DecodeControl control;
        control.cancel = &cancel;
        DecodeResult result;
        std::atomic<bool> returned = false;
        std::vector<pid_t> sleeps;
        // Found in /proc while the run goes on, or named by the decoder once it has ended.
        std::atomic<pid_t> named = 0;
        control.annotation = [&](Annotation&& a) {
            if (a.texts.at(0).starts_with("child "))
                named = static_cast<pid_t>(std::stol(a.texts[0].substr(6)));
            return true;
        };
        std::thread run([&] {
            result = RunDecoders(Emulated(), {{"tavrel_spawns", {{"loop", loop}}, {{"data", 0}}}}, control);
            returned = true;
        });
        EXPECT_TRUE(WithinBound(10s, [&] {
            for (const pid_t decoder : DecoderProcesses())
                if (!(sleeps = ChildProcessesNamed("sleep", decoder)).empty())
                    return true;
            return returned.load();
        }));
        if (std::string(loop) == "yes")
            cancel = true;
        run.join();
        EXPECT_EQ(result.cancelled, std::string(loop) == "yes");
        if (sleeps.empty() && named != 0)
            sleeps.push_back(named);
        EXPECT_EQ(sleeps.size(), 1u);
        for (const pid_t sleep : sleeps) {
            EXPECT_TRUE(WithinBound(1000ms, [&] { return !ProcessRuns(sleep); })) << sleep;
            if (ProcessRuns(sleep))
                kill(sleep, SIGKILL);
        }
    }
}

// The CLI ends them too on Ctrl-C, which stops the run.
TEST(DecoderProcess, CtrlCEndsTheProcessesADecoderStartedFromTheCli)
{
    const std::string raw = WriteRaw(Emulated(), "spawns.bin");
    const pid_t cli = fork();
    ASSERT_GE(cli, 0);
    if (cli == 0) {
        execl(TAVREL_CLI, TAVREL_CLI, "decode", raw.c_str(), "--samplerate", "1500000", "-P", "tavrel_spawns:data=D1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::vector<pid_t> sleeps;
    EXPECT_TRUE(WithinBound(10s, [&] {
        for (const pid_t decoder : DecoderProcesses(cli))
            if (!(sleeps = ChildProcessesNamed("sleep", decoder)).empty())
                return true;
        return false;
    }));
    kill(cli, SIGINT);
    int status = 0;
    waitpid(cli, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    for (const pid_t sleep : sleeps) {
        EXPECT_TRUE(WithinBound(2000ms, [&] { return !ProcessRuns(sleep); })) << sleep;
        if (ProcessRuns(sleep))
            kill(sleep, SIGKILL);
    }
}

// A decoder whose import never ends is left out after a few seconds and named, as is one whose
// import crashes the process, and the others are listed; named on the command line, each ends the
// command with one line.
TEST(DecoderProcess, ADecoderThatHangsOrCrashesAtImportIsLeftOutAndNamed)
{
    const std::string cli = "SIGROKDECODE_DIR=" HANGING_DECODERS " " + std::string(TAVREL_CLI) + " decode ";
    const std::string crashes = "tavrel-cli decode: protocol decoder 'tavrel_aborts_at_import' crashed its process while "
                                "it loaded: SIGABRT (Aborted)\n";
    const std::string hangs = "tavrel-cli decode: protocol decoder 'tavrel_hangs' did not load within 5 s\n";
    const auto start = std::chrono::steady_clock::now();
    const CommandOutput list = RunShell(cli + "--list 2>&1 >/dev/null");
    // Its bound, not the whole listing's: well below a hang's minutes, with room for a loaded
    // machine and a sanitizer build.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 45s);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, crashes + hangs);
    const CommandOutput listed = RunShell(cli + "--list 2>/dev/null");
    EXPECT_NE(listed.out.find("\nuart\t"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("tavrel_"), std::string::npos) << listed.out;

    const std::string raw = WriteRaw(Emulated(), "hangs.bin");
    for (const auto& [id, line] : {std::pair{"tavrel_hangs", hangs}, std::pair{"tavrel_aborts_at_import", crashes}}) {
        SCOPED_TRACE(id);
        const CommandOutput run = RunShell(cli + raw + " --samplerate 1500000 -P " + id + ":data=D1 2>&1");
        EXPECT_EQ(WEXITSTATUS(run.status), 1);
        EXPECT_EQ(run.out, line);
    }
}

TEST(DecoderProcess, ThisProcessNeverLoadsTheDecoderLibraryOrPython)
{
    EXPECT_TRUE(RunDecoders(Emulated(), {UART}).Ok());
    EXPECT_FALSE(InstalledDecoders().empty());
    EXPECT_EQ(DecoderLibrariesInThisProcess(), "");
}

// The CLI prints each annotation as it comes and keeps none: with a decoder that floods without
// end, it writes far more than it could hold in its bound, and Ctrl-C stops it and its decoder.
TEST(DecoderProcess, CliStreamsAFloodUnderAHundredMegabytesAndStopsOnCtrlC)
{
    const std::string raw = WriteRaw(Emulated(), "flood.bin");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t cli = fork();
    ASSERT_GE(cli, 0);
    if (cli == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(TAVREL_CLI, TAVREL_CLI, "decode", raw.c_str(), "--samplerate", "1500000", "-P",
              "tavrel_floods:data=D1:length=1000", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // Its peak resident size, as the kernel counts it for the process itself.
    const auto peakKb = [&] {
        std::ifstream status("/proc/" + std::to_string(cli) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("VmHWM:"))
                return std::stol(line.substr(6));
        return 0L;
    };
    constexpr std::size_t WANTED = std::size_t{200} << 20;
    std::size_t bytes = 0;
    long peak = 0;
    char buffer[65536];
    for (ssize_t n; bytes < WANTED && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        bytes += static_cast<std::size_t>(n);
        peak = std::max(peak, peakKb());
    }
    const std::vector<pid_t> decoders = DecoderProcesses(cli);
    EXPECT_EQ(decoders.size(), 1u);
    kill(cli, SIGINT);
    // Drained, so that the CLI is never held by a full pipe.
    std::thread drain([&] {
        while (read(out[0], buffer, sizeof buffer) > 0) {
        }
    });
    int status = 0;
    waitpid(cli, &status, 0);
    drain.join();
    close(out[0]);
    EXPECT_GE(bytes, WANTED);
    EXPECT_GT(peak, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer holds freed memory back for a while: its peak says nothing of the program.)
    EXPECT_LT(peak, 100 * 1024) << "kB at the peak";
#endif
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    for (const pid_t decoder : decoders)
        EXPECT_TRUE(WithinBound(2000ms, [&] { return !ProcessRuns(decoder); })) << decoder;
}

// A CLI that is killed outright takes its decoder process with it.
TEST(DecoderProcess, TheDecoderProcessEndsWithTheProgramThatStartedIt)
{
    const std::string raw = WriteRaw(Emulated(), "endless.bin");
    const pid_t cli = fork();
    ASSERT_GE(cli, 0);
    if (cli == 0) {
        execl(TAVREL_CLI, TAVREL_CLI, "decode", raw.c_str(), "--samplerate", "1500000", "-P", "tavrel_endless:data=D1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The one that runs the decoder (the CLI has another describe it first).
    const auto running = [](pid_t pid) {
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        const std::string words{std::istreambuf_iterator<char>(cmdline), {}};
        return words.find(std::string("\0run\0", 5)) != std::string::npos;
    };
    std::vector<pid_t> decoders;
    EXPECT_TRUE(WithinBound(10s, [&] { return std::ranges::any_of(decoders = DecoderProcesses(cli), running); }));
    std::erase_if(decoders, [&](pid_t pid) { return !running(pid); });
    std::this_thread::sleep_for(300ms);
    kill(cli, SIGKILL);
    waitpid(cli, nullptr, 0);
    for (const pid_t decoder : decoders)
        EXPECT_TRUE(WithinBound(2000ms, [&] { return !ProcessRuns(decoder); })) << decoder;
}

// The CLI as a program of its own describes only the decoders it is given, in one decoder
// process, and prints what the command prints in this process, where the whole list is known.
TEST(DecoderProcess, CliDescribesTheDecodersItIsGivenAndDecodesAsInProcess)
{
    const std::string raw = WriteRaw(Emulated(), "describe.bin");
    const std::string cli = std::string(TAVREL_CLI) + " decode " + raw + " --samplerate 1500000 ";
    const CommandOutput decoded = RunShell(cli + "-P uart:rx=D3,midi -A uart=rx-data --protocol-decoder-samplenum 2>&1");
    EXPECT_EQ(decoded.status, 0) << decoded.out;
    std::ostringstream out, err;
    InstalledDecoders();
    EXPECT_EQ(RunDecodeCommand({raw, "--samplerate", "1500000", "-P", "uart:rx=D3,midi", "-A", "uart=rx-data",
                                "--protocol-decoder-samplenum"},
                               out, err),
              0);
    EXPECT_GT(out.str().size(), 1000u);
    EXPECT_EQ(decoded.out, out.str());

    const CommandOutput missing = RunShell(cli + "-P no_such_decoder 2>&1");
    EXPECT_EQ(WEXITSTATUS(missing.status), 1);
    EXPECT_TRUE(missing.out.starts_with("tavrel-cli decode: protocol decoder 'no_such_decoder' is not installed or does not load"))
        << missing.out;
    EXPECT_EQ(std::ranges::count(missing.out, '\n'), 1) << missing.out;
}

// A decode on the command line is one decoder process: it reads -P and -A itself, so no catalog
// process describes the decoders before the run, and a set-up it refuses says why as the parsers
// say it (never that a rate is missing). The first row would catch a catalog pass: each test
// runs in a process of its own, whose catalog is empty.
TEST(DecoderProcess, TheCommandDecodesWithOneDecoderProcessOnly)
{
    const std::string raw = WriteRaw(Emulated(), "one-process.bin");
    LogicData noRate = Emulated();
    noRate.sampling.reset();
    noRate.channelNames[2] = "RX";
    const std::string session = (TempFolder() / "one-process.sr").string();
    ASSERT_TRUE(SaveLogicData(noRate, session, CaptureFormat::SigrokSession).Ok());
    // Each start of the decoder process leaves its request's name in the log.
    const std::filesystem::path log = TempFolder() / "starts.log";
    const std::filesystem::path wrapper = TempFolder() / "counting-helper";
    std::ofstream(wrapper) << "#!/bin/sh\necho \"$1\" >>'" << log.string() << "'\nexec '"
                           << BuiltHelperPlaces().buildHelper.string() << "' \"$@\"\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);

    struct Row {
        const char* name;
        std::vector<std::string> words;
        int status;
        std::string firstOut;  // the first line printed
        std::string err;
    };
    const std::vector<Row> rows = {
        {"raw, -P and -A", {raw, "--samplerate", "1500000", "-P", "uart:rx=D3:baudrate=115200", "-A", "uart=rx-data"},
         0, "uart-1: 54", ""},
        {"session mapped by name, rate given", {session, "--samplerate", "1500000", "-P", "uart"}, 0, "uart-1: Start bit", ""},
        {"unknown channel of a file without a rate", {session, "-P", "uart:rx=NOPE"}, 1, "",
         "tavrel-cli decode: the capture has no channel named 'NOPE' (for channel 'rx' of protocol decoder 'uart')\n"},
        {"unknown annotation", {raw, "--samplerate", "1500000", "-P", "uart:rx=D3", "-A", "uart=nope"}, 1, "",
         "tavrel-cli decode: protocol decoder 'uart' has no annotation class or row 'nope'\n"},
        {"unknown decoder", {raw, "--samplerate", "1500000", "-P", "no_such_decoder"}, 1, "",
         "tavrel-cli decode: protocol decoder 'no_such_decoder' is not installed or does not load"},
    };
    UseDecodeHelperForTests(wrapper);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(log);
        std::ostringstream out, err;
        EXPECT_EQ(RunDecodeCommand(row.words, out, err), row.status) << err.str();
        EXPECT_EQ(out.str().substr(0, out.str().find('\n')), row.firstOut);
        EXPECT_TRUE(err.str().starts_with(row.err)) << err.str();
        EXPECT_EQ(std::ranges::count(err.str(), '\n'), row.status == 0 ? 0 : 1) << err.str();
        std::ifstream in(log);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "run\n");
    }
    UseDecodeHelperForTests({});
}

TEST(DecoderProcess, WhenItCannotBeStartedEveryRunSaysWhyInOneLine)
{
    const std::string raw = WriteRaw(Emulated(), "no-helper.bin");
    const std::filesystem::path notExecutable = TempFolder() / "not-executable";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    struct Row { const char* name; std::filesystem::path helper; std::string reason; };
    const Row rows[] = {
        {"missing", "/nonexistent/libexec/tavrel/tavrel-decode", "No such file or directory"},
        {"not executable", notExecutable, "Permission denied"},
    };
    InstalledDecoders();  // the list of this process comes from the helper that can start
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseDecodeHelperForTests(row.helper);
        const std::string line = "the decoder process " + row.helper.string() + " cannot be started: " + row.reason;
        const DecodeResult result = RunDecoders(Emulated(), {UART});
        EXPECT_EQ(result.failure, DecodeFailure::CannotStart);
        EXPECT_EQ(result.error, line);

        std::ostringstream out, err;
        EXPECT_EQ(RunDecodeCommand({raw, "--samplerate", "1500000", "-P", "uart:rx=D3"}, out, err), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "tavrel-cli decode: " + line + "\n");
    }
    UseDecodeHelperForTests({});
    EXPECT_TRUE(RunDecoders(Emulated(), {UART}).Ok());
}

TEST(DecodeHelperPlace, InstalledProgramsUseTheirPrefixAndBuildTreeProgramsTheirBuild)
{
    const HelperPlaces places{"tavrel-decode", "../libexec/tavrel", "/src/tavrel/build",
                              "/src/tavrel/build/decode/helper/tavrel-decode"};
    using Paths = std::vector<std::filesystem::path>;
    struct Row { const char* name; std::filesystem::path program; Paths expected; };
    const Row rows[] = {
        {"installed in /usr", "/usr/bin/tavrel-cli", {"/usr/libexec/tavrel/tavrel-decode"}},
        {"installed in another prefix", "/opt/t/bin/tavrel", {"/opt/t/libexec/tavrel/tavrel-decode"}},
        // build/libexec/tavrel would be an install staged in the build tree; there is none, so
        // the built helper is started.
        {"built", "/src/tavrel/build/cli/tavrel-cli",
         {"/src/tavrel/build/libexec/tavrel/tavrel-decode", "/src/tavrel/build/decode/helper/tavrel-decode"}},
        // build/../libexec/tavrel is outside the build tree: it could be a helper installed there.
        {"built at the top of the tree", "/src/tavrel/build/tavrel", {"/src/tavrel/build/decode/helper/tavrel-decode"}},
        {"package unpacked in the build tree", "/src/tavrel/build/package-test/root/usr/bin/tavrel-cli",
         {"/src/tavrel/build/package-test/root/usr/libexec/tavrel/tavrel-decode",
          "/src/tavrel/build/decode/helper/tavrel-decode"}},
        {"a folder beside the build tree", "/src/tavrel/build-bench/cli/tavrel-cli",
         {"/src/tavrel/build-bench/libexec/tavrel/tavrel-decode"}},
        {"unknown program", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HelperCandidates(row.program, places), row.expected);
    }
    // This build finds the helper it built.
    EXPECT_EQ(DecodeHelper(), BuiltHelperPlaces().buildHelper);
    EXPECT_TRUE(std::filesystem::exists(DecodeHelper()));
}

// Texts with the protocol's separators, and samples with newlines, arrive as they were sent.
TEST(DecodeProtocol, AwkwardTextsAndSamplesCrossUnchanged)
{
    const std::string awkward = "tab\there, new\nline, back\\slash, \\t as typed, cr\r, 中文, ";
    std::string line;
    decode_protocol::LineWriter(line, "ann").Field(awkward).Field("").Number(-1).Unsigned(UINT64_MAX).End();
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(decode_protocol::SplitLine(std::string_view(line).substr(0, line.size() - 1)),
              (std::vector<std::string>{"ann", awkward, "", "-1", "18446744073709551615"}));

    decode_protocol::RunRequest request{1500000, 4096, 2, 12, 5, {{"uart", {{"format", awkward}}, {{"rx", 11}}}, {"midi", {}, {}}}, {}, {}, {}};
    const std::string samples("\n\n\t\\\0xyz\n\n", 10);
    const std::string bytes = decode_protocol::EncodeRunRequest(request) + decode_protocol::EncodeFrameStart(3) +
                              samples.substr(0, 6) + decode_protocol::EncodeFrameStart(0) +
                              decode_protocol::EncodeFrameStart(2) + samples.substr(6) +
                              std::string(decode_protocol::SAMPLES_END);
    // The input arrives a few bytes at a time, as a pipe may hand it over.
    const auto readerOf = [](std::string_view input) {
        return decode_protocol::RunRequestReader([input](char* into, std::size_t max) mutable {
            const std::size_t n = std::min<std::size_t>({max, input.size(), 3});
            std::copy_n(input.data(), n, into);
            input.remove_prefix(n);
            return n;
        });
    };
    using Frame = decode_protocol::RunRequestReader::Frame;
    {
        auto reader = readerOf(bytes);
        const auto parsed = reader.Header();
        ASSERT_TRUE(parsed.Ok()) << parsed.error;
        EXPECT_EQ(parsed.header, request);
        std::string frame, all;
        int frames = 0;
        Frame next;
        while ((next = reader.Next(parsed.header.unitSize, frame)).Ok() && !next.end) {
            all += frame;
            ++frames;
        }
        EXPECT_TRUE(next.Ok() && next.end) << next.error;
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(all, samples);
    }
    // Cut within the header, within a frame, or before its end: refused with a reason.
    for (const std::size_t cut : {std::size_t{60}, bytes.size() - 8, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        auto reader = readerOf(std::string_view(bytes).substr(0, cut));
        const auto parsed = reader.Header();
        if (!parsed.Ok())
            continue;
        std::string frame;
        Frame next;
        while ((next = reader.Next(parsed.header.unitSize, frame)).Ok() && !next.end) {
        }
        EXPECT_FALSE(next.Ok());
        EXPECT_FALSE(next.error.empty());
    }
    // A stack given as the command line's text, with names holding the protocol's separators.
    {
        decode_protocol::RunRequest text{0, 1, 1, 3, 0, {}, {"RX", awkward, ""}, "uart:rx=RX:format=" + awkward, "uart=rx-data"};
        const std::string encoded = decode_protocol::EncodeRunRequest(text);
        auto reader = readerOf(encoded);
        const auto parsed = reader.Header();
        ASSERT_TRUE(parsed.Ok()) << parsed.error;
        EXPECT_EQ(parsed.header, text);
    }
    // A unit that cannot hold its channels, and a frame larger than the decoder process holds.
    for (const std::string& bad : {std::string("unit\t1\t9\nsamples\n"), std::string("unit\t9\t9\nsamples\n")}) {
        auto reader = readerOf(bad);
        EXPECT_FALSE(reader.Header().Ok()) << bad;
    }
    {
        const std::string tooLarge =
            "unit\t8\t64\nsamples\n" + decode_protocol::EncodeFrameStart(decode_protocol::MAX_FRAME_BYTES / 8 + 1);
        auto reader = readerOf(tooLarge);
        ASSERT_TRUE(reader.Header().Ok());
        std::string frame;
        EXPECT_FALSE(reader.Next(8, frame).Ok());
    }

    // The whole catalog, read back, says the same; cut short, it is refused.
    const std::string catalog = decode_protocol::EncodeCatalog(InstalledDecoders());
    const auto decoders = decode_protocol::ParseCatalog(catalog);
    ASSERT_TRUE(decoders.Ok()) << decoders.error;
    EXPECT_EQ(decode_protocol::EncodeCatalog(decoders.decoders), catalog);
    EXPECT_FALSE(decode_protocol::ParseCatalog(catalog.substr(0, catalog.size() / 2)).Ok());
}

}  // namespace

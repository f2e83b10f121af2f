// Decoding the UART channel (D3) of a full emulated capture: a run as the window makes it, through
// the decoder process (its start, the decoder library's and the hand-over of the capture
// included) into the window's compact store; `tavrel-cli decode` as a whole process (its list of
// decoders included); and `sigrok-cli -P uart` on the same file, timed in the same run.
// Then a long session file (100 million samples, UART lines spread over it) decoded whole by
// `tavrel-cli decode` and by sigrok-cli, with the peak memory of the largest process of each.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "AnnotationStore.h"
#include "CaptureFiles.h"
#include "DecodeRun.h"
#include "DecoderCatalog.h"
#include "EmulatedAnalyzer.h"

extern char** environ;

namespace {

const DecoderSetup UART{"uart", {{"baudrate", "115200"}}, {{"rx", 2}}};

// 0.66 us per sample: the program's start value; 21.6 ms of UART text.
Capture FullCapture()
{
    Capture capture;
    capture.sampling.timeBase = TimeBase{1, 3};
    capture.samples = EmulatedAnalyzer::Signals(1, 3);
    return capture;
}

const std::string& RawFile()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / ("tavrel-bench-decode-" + std::to_string(getpid()) + ".bin")).string();
        const Capture c = FullCapture();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(c.samples.data()), SAMPLE_COUNT);
        return p;
    }();
    return path;
}

// 100 million samples at 10 MHz: a UART line at 115200 baud every million samples.
constexpr std::uint64_t LONG_SAMPLES = 100'000'000;

std::string LongSessionPath()
{
    return (std::filesystem::temp_directory_path() / ("tavrel-bench-long-" + std::to_string(getpid()) + ".sr")).string();
}

const std::string& LongSessionFile()
{
    static const std::string path = [] {
        const std::string p = LongSessionPath();
        LogicData data;
        data.channelNames = DefaultChannelNameList(8);
        data.channelNames[2] = "RX";
        data.sampling = SamplingSetting{0.1, std::nullopt};
        data.units.assign(LONG_SAMPLES, 0xFF);
        const std::string line = "the quick brown fox jumps over the lazy dog\n";
        constexpr double BIT_SAMPLES = 1e7 / 115200;
        for (std::uint64_t start = 1000; start + 1'000'000 <= LONG_SAMPLES; start += 1'000'000)
            for (std::size_t c = 0; c < line.size(); ++c)
                for (int bit = 0; bit < 10; ++bit) {
                    const bool high = bit == 0 ? false : bit == 9 || ((static_cast<unsigned char>(line[c]) >> (bit - 1)) & 1);
                    const auto from = static_cast<std::uint64_t>(start + (c * 10 + bit) * BIT_SAMPLES);
                    const auto to = static_cast<std::uint64_t>(start + (c * 10 + bit + 1) * BIT_SAMPLES);
                    for (std::uint64_t i = from; i < to; ++i)
                        data.units[i] = high ? 0xFF : 0xFB;
                }
        if (!SaveLogicData(data, p, CaptureFormat::SigrokSession, {.sync = false}).Ok())
            return std::string();
        return p;
    }();
    return path;
}

// Runs a program with its output thrown away; false when it failed. The benchmark's wall-clock
// time is the process's: the parent only waits. *peakKb is the largest resident size of the
// program or any process it started, in KiB.
bool RunProcess(std::vector<std::string> args, long* peakKb = nullptr);

// Runs the program from a process of its own, whose children's peak is then the program's.
bool RunMeasured(const std::vector<std::string>& args, long& peakKb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const bool ok = RunProcess(args);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const long result[2] = {ok ? 1 : 0, usage.ru_maxrss};
        (void)!write(fds[1], result, sizeof result);
        _exit(0);
    }
    close(fds[1]);
    long result[2] = {0, 0};
    const bool read = pid > 0 && ::read(fds[0], result, sizeof result) == sizeof result;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    peakKb = result[1];
    return read && result[0] == 1;
}

bool RunProcess(std::vector<std::string> args, long* peakKb)
{
    if (peakKb)
        return RunMeasured(args, *peakKb);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    if (spawned)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DecodeUart_DecoderProcess(benchmark::State& state)
{
    const Capture capture = FullCapture();
    InstalledDecoders();  // the window lists the decoders when it opens, once per program
    std::size_t annotations = 0;
    for (auto _ : state) {
        AnnotationStore kept;
        DecodeControl control;
        control.annotation = [&](Annotation&& a) { return kept.Add(a); };
        if (!RunDecoders(capture, {UART}, control).Ok()) {
            state.SkipWithError("the decode failed");
            return;
        }
        annotations = kept.Size();
    }
    state.counters["annotations"] = static_cast<double>(annotations);
}
BENCHMARK(BM_DecodeUart_DecoderProcess)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void TimeProcesses(benchmark::State& state, const std::vector<std::string>& command)
{
    for (auto _ : state) {
        if (!RunProcess(command)) {
            state.SkipWithError((command[0] + " failed").c_str());
            return;
        }
    }
}

void BM_DecodeUart_Cli(benchmark::State& state)
{
    TimeProcesses(state, {TAVREL_CLI, "decode", RawFile(), "--samplerate", "1500000", "-P", "uart:rx=D3:baudrate=115200"});
}
BENCHMARK(BM_DecodeUart_Cli)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DecodeUart_SigrokCli(benchmark::State& state)
{
    TimeProcesses(state, {"sigrok-cli", "-I", "binary:numchannels=8:samplerate=1500000", "-i", RawFile(), "-P",
                          "uart:rx=2:baudrate=115200"});
}
BENCHMARK(BM_DecodeUart_SigrokCli)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void TimeLongDecode(benchmark::State& state, const std::vector<std::string>& command)
{
    if (LongSessionFile().empty()) {
        state.SkipWithError("the long session could not be written");
        return;
    }
    long peakKb = 0;
    for (auto _ : state) {
        if (!RunProcess(command, &peakKb)) {
            state.SkipWithError((command[0] + " failed").c_str());
            return;
        }
    }
    state.counters["peak_mb"] = static_cast<double>(peakKb) / 1024;
}

void BM_DecodeLongUart_Cli(benchmark::State& state)
{
    TimeLongDecode(state, {TAVREL_CLI, "decode", LongSessionFile(), "-P", "uart:rx=RX:baudrate=115200"});
}
BENCHMARK(BM_DecodeLongUart_Cli)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_DecodeLongUart_SigrokCli(benchmark::State& state)
{
    TimeLongDecode(state, {"sigrok-cli", "-i", LongSessionFile(), "-P", "uart:rx=RX:baudrate=115200"});
}
BENCHMARK(BM_DecodeLongUart_SigrokCli)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(RawFile());
    std::filesystem::remove(LongSessionPath());
    return 0;
}

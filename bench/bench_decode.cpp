// Decoding the UART channel (D3) of a full emulated capture: the decode core in this process,
// the same as a whole process of its own (start-up of the decoder library included), and
// `sigrok-cli -P uart` on the same file, timed in the same run.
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

#include "DecodeRun.h"
#include "EmulatedAnalyzer.h"

extern char** environ;

namespace {

const DecoderSetup UART{"uart", {{"baudrate", "115200"}}, {{"rx", 2}}};
constexpr const char* DECODE_ONCE = "--decode-once";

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

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Runs a program with its output thrown away; false when it failed. The benchmark's wall-clock
// time is the process's: the parent only waits.
bool RunProcess(std::vector<std::string> args)
{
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

void BM_DecodeUart_Core(benchmark::State& state)
{
    const Capture capture = FullCapture();
    RunDecoders(capture, {UART});  // the decoder library starts once per process
    std::size_t annotations = 0;
    for (auto _ : state) {
        const DecodeResult r = RunDecoders(capture, {UART});
        annotations = r.annotations.size();
        benchmark::DoNotOptimize(annotations);
    }
    state.counters["annotations"] = static_cast<double>(annotations);
}
BENCHMARK(BM_DecodeUart_Core)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void TimeProcesses(benchmark::State& state, const std::vector<std::string>& command)
{
    for (auto _ : state) {
        if (!RunProcess(command)) {
            state.SkipWithError((command[0] + " failed").c_str());
            return;
        }
    }
}

void BM_DecodeUart_CoreProcess(benchmark::State& state)
{
    TimeProcesses(state, {SelfPath(), DECODE_ONCE, RawFile()});
}
BENCHMARK(BM_DecodeUart_CoreProcess)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DecodeUart_SigrokCli(benchmark::State& state)
{
    TimeProcesses(state, {"sigrok-cli", "-I", "binary:numchannels=8:samplerate=1500000", "-i", RawFile(), "-P",
                          "uart:rx=2:baudrate=115200"});
}
BENCHMARK(BM_DecodeUart_SigrokCli)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The core as a process of its own: reads the raw file, decodes, prints one line per annotation.
int DecodeOnce(const char* path)
{
    Capture capture = FullCapture();
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(capture.samples.data()), SAMPLE_COUNT);
    const DecodeResult r = RunDecoders(capture, {UART});
    for (const Annotation& a : r.annotations)
        std::printf("%s: %s\n", a.instance.c_str(), a.texts.empty() ? "" : a.texts[0].c_str());
    return r.Ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], DECODE_ONCE) == 0)
        return DecodeOnce(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(RawFile());
    return 0;
}

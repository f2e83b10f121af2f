// Decoding the UART channel (D3) of a full emulated capture: a run as the window makes it, through
// the decoder process (its start, the decoder library's and the hand-over of the capture
// included) into the window's compact store; `tavrel-cli decode` as a whole process (its list of
// decoders included); and `sigrok-cli -P uart` on the same file, timed in the same run.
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

#include "AnnotationStore.h"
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

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(RawFile());
    return 0;
}

// `tavrel-cli capture` under umockdev against the same transfers sent bare (bench/bare_capture),
// each a whole process from spawn to exit, taking turns so that both see the same machine. Run
// under the emulator:
//   tavrel-emulator --trigger-delay-ms 0 -- bench_cli_capture
// The counters cli_ms and bare_ms are the medians of each; the program's own share is
// 100 * (cli_ms - bare_ms) / cli_ms. tavrel-cli is looked for at ../cli/tavrel-cli and
// bare_capture next to this program.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"

extern char** environ;

namespace {

std::filesystem::path Here() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// The file goes to memory: the program is measured, not the disk's flush of the atomic write.
std::string OutputFile(const char* extension)
{
    return (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
           "/tavrel-bench-" + std::to_string(getpid()) + extension;
}

// Runs the program to its end; false when it could not run or failed.
bool RunToEnd(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs alternate, the order swapped every pair: a run after the other program's starts with the
// same caches as one after its own.
void CliCaptureAgainstBare(benchmark::State& state, const char* extension)
{
    constexpr int PAIRS = 20;
    if (std::getenv("UMOCKDEV_DIR") == nullptr) {
        state.SkipWithError("run under tavrel-emulator --trigger-delay-ms 0");
        return;
    }
    const std::string out = OutputFile(extension);
    const std::vector<std::string> cli = {(Here() / "../cli/tavrel-cli").string(), "--quiet", "capture", "--frequency",
                                          "6MHz", "-o", out};
    const std::vector<std::string> bare = {(Here() / "bare_capture").string()};
    std::vector<double> cliMs, bareMs;
    for (auto _ : state) {
        cliMs.clear();
        bareMs.clear();
        for (int i = 0; i < 2 * PAIRS; ++i) {
            const bool runCli = (i % 2 == 0) == (i / 2 % 2 == 0);
            const auto start = std::chrono::steady_clock::now();
            if (!RunToEnd(runCli ? cli : bare)) {
                state.SkipWithError(((runCli ? cli : bare)[0] + " failed").c_str());
                break;
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            (runCli ? cliMs : bareMs).push_back(ms);
        }
    }
    std::filesystem::remove(out);
    state.counters["cli_ms"] = Median(cliMs);
    state.counters["bare_ms"] = Median(bareMs);
}
// The sigrok session (.sr), the figure of the table; raw bytes (.bin) show the program without the
// zip and its libraries.
void BM_CliCaptureAgainstBare(benchmark::State& state) { CliCaptureAgainstBare(state, ".sr"); }
void BM_CliCaptureRawAgainstBare(benchmark::State& state) { CliCaptureAgainstBare(state, ".bin"); }
BENCHMARK(BM_CliCaptureRawAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CliCaptureAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

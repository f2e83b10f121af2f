// `tavrel-cli capture` under umockdev against the same transfers sent bare (bench/bare_capture),
// in one run, each a whole process from spawn to exit. Run under the emulator:
//   tavrel-emulator --trigger-delay-ms 0 -- bench_cli_capture
// The program's own share is 100 * (BM_CliCapture - BM_BareTransfers) / BM_CliCapture.
// tavrel-cli is looked for at ../cli/tavrel-cli and bare_capture next to this program.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path Here() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// The file goes to memory: the program is measured, not the disk's flush of the atomic write.
std::string OutputFile()
{
    return (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
           "/tavrel-bench-" + std::to_string(getpid()) + ".sr";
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

void Run(benchmark::State& state, const std::vector<std::string>& args)
{
    if (std::getenv("UMOCKDEV_DIR") == nullptr) {
        state.SkipWithError("run under tavrel-emulator --trigger-delay-ms 0");
        return;
    }
    for (auto _ : state) {
        if (!RunToEnd(args)) {
            state.SkipWithError((args[0] + " failed").c_str());
            return;
        }
    }
}

void BM_CliCapture(benchmark::State& state)
{
    const std::string out = OutputFile();
    Run(state, {(Here() / "../cli/tavrel-cli").string(), "--quiet", "capture", "--frequency", "6MHz", "-o", out});
    std::filesystem::remove(out);
}
BENCHMARK(BM_CliCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(15);

void BM_BareTransfers(benchmark::State& state) { Run(state, {(Here() / "bare_capture").string()}); }
BENCHMARK(BM_BareTransfers)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(15);

}  // namespace

BENCHMARK_MAIN();

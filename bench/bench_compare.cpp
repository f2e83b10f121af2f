// `tavrel-cli compare GOLDEN NEW` as a whole process on long recordings, against sigrok-cli
// reading the golden file (`-i FILE -O binary`, its samples thrown away: the floor for reading it)
// and `tavrel-cli info` on it, runs taking turns. The two files are alike but for one edge moved
// near the end, so the whole of both is walked. Arguments: samples, and samples per signal tick
// (8: sparse edges, 1: eight times as many). Counters are medians over the runs; `edges` counts
// the edges of both files, `ns_per_edge` is the whole process's wall time over them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CaptureFiles.h"
#include "bench/LongRecording.h"
#include "bench/ProcessRun.h"

namespace {

constexpr int EXIT_DIFFERENT = 5;  // tavrel-cli compare: the recordings differ

std::string Folder()
{
    return std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string();
}

struct Pair {
    std::string golden, found;
    std::uint64_t edges = 0;  // both files together
};

// Writes the pair into files named after STEM with the program's own storage code; the edges of
// both, 0 when they could not be written.
std::uint64_t WritePair(std::uint64_t samples, std::uint64_t ticksPer, const std::string& stem)
{
    LogicData data = LongRecording(samples, ticksPer);
    const std::uint64_t edges = 2 * EdgeCount(data);
    if (!SaveLogicData(data, stem + "-a.sr", CaptureFormat::SigrokSession, {.sync = false}).Ok())
        return 0;
    // The new file: the last PWM rise (within the last 1000 samples) comes three samples late.
    std::uint64_t rise = samples - 1;
    while (rise > 1 && !((data.units[rise] & 0x08) && !(data.units[rise - 1] & 0x08)))
        --rise;
    for (std::uint64_t i = rise; i < rise + 3 && i < samples; ++i)
        data.units[i] &= static_cast<std::uint8_t>(~0x08);
    return SaveLogicData(data, stem + "-b.sr", CaptureFormat::SigrokSession, {.sync = false}).Ok() ? edges : 0;
}

// The pair, written once per length and density by a child process: a program spawned from here
// starts with this process's peak resident size as its own (the spawn shares its memory until
// the exec), so this one never holds the samples.
const Pair& Files(std::uint64_t samples, std::uint64_t ticksPer)
{
    static std::map<std::pair<std::uint64_t, std::uint64_t>, Pair> made;
    auto [it, fresh] = made.try_emplace({samples, ticksPer});
    if (!fresh)
        return it->second;
    Pair& p = it->second;
    const std::string stem = Folder() + "/tavrel-bench-compare-" + std::to_string(getpid()) + "-" +
                             std::to_string(samples) + "-" + std::to_string(ticksPer);
    int fds[2];
    if (pipe(fds) != 0)
        return p;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::uint64_t edges = WritePair(samples, ticksPer, stem);
        (void)!write(fds[1], &edges, sizeof edges);
        _exit(0);
    }
    close(fds[1]);
    std::uint64_t edges = 0;
    const bool told = pid > 0 && read(fds[0], &edges, sizeof edges) == sizeof edges;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    if (told && edges > 0) {
        p.golden = stem + "-a.sr";
        p.found = stem + "-b.sr";
        p.edges = edges;
    }
    return p;
}

void BM_Compare(benchmark::State& state)
{
    const auto samples = static_cast<std::uint64_t>(state.range(0));
    const auto ticksPer = static_cast<std::uint64_t>(state.range(1));
    // Enough turns for a median, few enough for the longest files to stay within a minute.
    const int turns = samples >= 5'000'000 ? 3 : samples >= 1'000'000 ? 5 : 15;
    const Pair& files = Files(samples, ticksPer);
    if (files.golden.empty()) {
        state.SkipWithError("the recordings could not be written");
        return;
    }
    std::vector<double> compareMs, compareCpu, compareKb, sigrokMs, sigrokCpu, sigrokKb, infoMs, infoKb;
    for (auto _ : state) {
        for (int i = 0; i < turns; ++i) {
            // The order turns over each time: none always runs on the caches another left.
            ProcessUsage a, s, n;
            for (int k = 0; k < 3; ++k)
                switch ((i + k) % 3) {
                case 0: a = RunTimed({TAVREL_CLI, "compare", files.golden, files.found}); break;
                case 1: s = RunTimed({"sigrok-cli", "-i", files.golden, "-O", "binary"}); break;
                default: n = RunTimed({TAVREL_CLI, "info", files.golden}); break;
                }
            if (a.exitCode != EXIT_DIFFERENT || s.exitCode != 0 || n.exitCode != 0) {
                state.SkipWithError(a.exitCode != EXIT_DIFFERENT ? "tavrel-cli compare did not find the difference"
                                    : s.exitCode != 0            ? "sigrok-cli failed"
                                                                 : "tavrel-cli info failed");
                return;
            }
            compareMs.push_back(a.wallMs), compareCpu.push_back(a.cpuMs), compareKb.push_back(static_cast<double>(a.peakKb));
            sigrokMs.push_back(s.wallMs), sigrokCpu.push_back(s.cpuMs), sigrokKb.push_back(static_cast<double>(s.peakKb));
            infoMs.push_back(n.wallMs), infoKb.push_back(static_cast<double>(n.peakKb));
        }
    }
    state.counters["compare_ms"] = Median(compareMs);
    state.counters["compare_cpu_ms"] = Median(compareCpu);
    state.counters["compare_rss_mb"] = Median(compareKb) / 1024;
    state.counters["sigrok_ms"] = Median(sigrokMs);
    state.counters["sigrok_cpu_ms"] = Median(sigrokCpu);
    state.counters["sigrok_rss_mb"] = Median(sigrokKb) / 1024;
    state.counters["info_ms"] = Median(infoMs);
    state.counters["info_rss_mb"] = Median(infoKb) / 1024;
    state.counters["edges"] = static_cast<double>(files.edges);
    state.counters["ns_per_edge"] = Median(compareMs) * 1e6 / static_cast<double>(files.edges);
}
// Two 32768-sample captures; 2 and 10 million samples of sparse edges (memory against length);
// 10 million with eight times the edges (time against edges).
BENCHMARK(BM_Compare)
    ->Args({32768, 1})
    ->Args({2'000'000, 8})
    ->Args({10'000'000, 8})
    ->Args({10'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        if (entry.path().filename().string().starts_with("tavrel-bench-compare-" + std::to_string(getpid()) + "-"))
            std::filesystem::remove(entry.path());
    return 0;
}

// `tavrel-cli capture --until` on the emulated analyzer: how many captures it takes and how much of
// its time the analyzer is blind (reading back and searching instead of sampling), beside
// bench/bare_capture taking as many captures with the bare transfers, whole processes taking
// turns under one emulator. Run as
//   tavrel-emulator --trigger-delay-ms 0 --mark-every 5 -- bench_cli_until
// so that only every fifth capture holds the pattern (D6 falling while D7 is low). Counters are
// medians: `tries`, `blind_percent` as the program reports it, the blind time per capture of the
// program (`cli_readback_ms`) and the bare read-back time per capture (`bare_readback_ms`), the
// bare share over the same captures (`bare_blind_percent`) and each process's wall time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "bench/ProcessRun.h"

namespace {

// What the emulator is told in scripts/bench.sh: every capture it starts counts, the bare ones too.
constexpr int MARK_EVERY = 5;
constexpr int EXIT_DONE = 0;

std::filesystem::path Here() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::string Scratch(const char* name)
{
    return (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
           "/tavrel-bench-until-" + std::to_string(getpid()) + name;
}

std::string Text(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_CliUntilAgainstBare(benchmark::State& state)
{
    constexpr int PAIRS = 6;
    if (std::getenv("UMOCKDEV_DIR") == nullptr) {
        state.SkipWithError("run under tavrel-emulator --trigger-delay-ms 0 --mark-every 5");
        return;
    }
    const std::string out = Scratch(".sr"), said = Scratch(".txt");
    const std::vector<std::string> cli = {(Here() / "../cli/tavrel-cli").string(), "capture", "--frequency", "6MHz",
                                          "--until", "D6=fall,D7=0", "-o", out};
    const std::vector<std::string> bare = {(Here() / "bare_capture").string(), std::to_string(MARK_EVERY)};
    const std::regex report(R"((\d+) captures? taken in ([0-9.eE+-]+) s; the analyzer was blind for ([0-9.eE+-]+) s of them \(([0-9.eE+-]+) %\))");
    const std::regex bareReport(R"(captures=(\d+) total_ms=([0-9.]+) readback_ms=([0-9.]+))");
    std::vector<double> tries, blindPercent, cliReadBack, cliWall, bareReadBack, bareBlind, bareWall;
    std::string failure;
    for (auto _ : state) {
        for (int i = 0; i < 2 * PAIRS && failure.empty(); ++i) {
            const bool runCli = (i % 2 == 0) == (i / 2 % 2 == 0);
            const ProcessUsage u = RunTimed(runCli ? cli : bare, said);
            const std::string text = Text(said);
            std::smatch m;
            if (u.exitCode != EXIT_DONE || !std::regex_search(text, m, runCli ? report : bareReport)) {
                failure = (runCli ? "tavrel-cli capture --until: " : "bare_capture: ") + text;
                break;
            }
            if (runCli) {
                // The capture that holds the pattern ends the search: the blind time is that of the others.
                const int taken = std::stoi(m[1]);
                if (taken != MARK_EVERY) {
                    failure = "took " + std::to_string(taken) + " captures, not " + std::to_string(MARK_EVERY) +
                              ": is the emulator run with --mark-every " + std::to_string(MARK_EVERY) + "?";
                    break;
                }
                tries.push_back(taken);
                blindPercent.push_back(std::stod(m[4]));
                cliReadBack.push_back(std::stod(m[3]) * 1e3 / (taken - 1));
                cliWall.push_back(u.wallMs);
            } else {
                // The same share as the program's: the read-backs of all but the last capture over the whole.
                const int taken = std::stoi(m[1]);
                const double total = std::stod(m[2]), readBack = std::stod(m[3]);
                bareReadBack.push_back(readBack / taken);
                bareBlind.push_back(100 * readBack * (taken - 1) / taken / total);
                bareWall.push_back(u.wallMs);
            }
        }
    }
    std::filesystem::remove(out);
    std::filesystem::remove(said);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    state.counters["tries"] = Median(tries);
    state.counters["blind_percent"] = Median(blindPercent);
    state.counters["cli_readback_ms"] = Median(cliReadBack);
    state.counters["cli_ms"] = Median(cliWall);
    state.counters["bare_readback_ms"] = Median(bareReadBack);
    state.counters["bare_blind_percent"] = Median(bareBlind);
    state.counters["bare_ms"] = Median(bareWall);
}
BENCHMARK(BM_CliUntilAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

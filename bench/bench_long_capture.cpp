// A long, wide recording of another analyzer: a sigrok session of 10 million samples on 16
// channels, opened whole as the windows open it, against sigrok-cli reading the same file in the
// same run (its samples written out as binary and thrown away), with the peak memory of each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "CaptureFiles.h"
#include "EmulatedAnalyzer.h"
#include "bench/ProcessRun.h"

namespace {

constexpr std::uint64_t LONG_SAMPLES = 10'000'000;
constexpr int WIDE_CHANNELS = 16;

std::string LongWidePath()
{
    return (std::filesystem::temp_directory_path() / ("tavrel-bench-wide-" + std::to_string(getpid()) + ".sr")).string();
}

// The emulated analyzer's signals over and over on D1..D8, and shifted by 1000 samples on D9..D16.
const std::string& LongWideFile()
{
    static const std::string path = [] {
        const SampleArray signals = EmulatedAnalyzer::Signals(1, 3);
        LogicData data;
        data.unitSize = UnitSizeFor(WIDE_CHANNELS);
        data.channelNames = DefaultChannelNameList(WIDE_CHANNELS);
        data.sampling = SamplingSetting{0.1, std::nullopt};
        data.units.resize(LONG_SAMPLES * data.unitSize);
        for (std::uint64_t i = 0; i < LONG_SAMPLES; ++i) {
            data.units[2 * i] = signals[i % SAMPLE_COUNT];
            data.units[2 * i + 1] = signals[(i + 1000) % SAMPLE_COUNT];
        }
        return SaveLogicData(data, LongWidePath(), CaptureFormat::SigrokSession, {.sync = false}).Ok() ? LongWidePath()
                                                                                                        : std::string();
    }();
    return path;
}

void BM_OpenLongWideSession(benchmark::State& state)
{
    if (LongWideFile().empty()) {
        state.SkipWithError("the session could not be written");
        return;
    }
    std::size_t held = 0;
    for (auto _ : state) {
        const LogicOpenResult opened = OpenLogicData(LongWideFile());
        if (!opened.data || opened.data->SampleCount() != LONG_SAMPLES) {
            state.SkipWithError("the session could not be read whole");
            return;
        }
        held = opened.data->units.capacity();
    }
    // What it takes: the samples it holds (sigrok-cli's row gives its peak under the same name).
    state.counters["memory_mb"] = static_cast<double>(held) / (1 << 20);
}
BENCHMARK(BM_OpenLongWideSession)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_OpenLongWideSession_SigrokCli(benchmark::State& state)
{
    if (LongWideFile().empty()) {
        state.SkipWithError("the session could not be written");
        return;
    }
    long peakKb = 0;
    for (auto _ : state)
        if (!RunProcess({"sigrok-cli", "-i", LongWideFile(), "-O", "binary"}, &peakKb)) {
            state.SkipWithError("sigrok-cli failed");
            return;
        }
    state.counters["memory_mb"] = static_cast<double>(peakKb) / 1024;
}
BENCHMARK(BM_OpenLongWideSession_SigrokCli)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(LongWidePath());
    return 0;
}

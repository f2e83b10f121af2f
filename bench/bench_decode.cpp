// UART decodes against sigrok-cli with the same decoder on the same samples, pair by pair: each
// iteration runs ours and sigrok-cli one after the other (the order alternating), so that both see
// the machine at nearly the same moment. Three lengths: the analyzer's full capture of 32768
// samples (a raw file), and sessions of 2 and 50 million samples; `tavrel-cli decode` runs as a
// whole process, its decoder process included. Then the same capture decoded as the decoder
// window runs it (RunDecoders through the decoder process) against sigrok-cli. The figures are
// processor time (user + system) of each side and all the processes it started; the counters give
// the medians of the iterations and their ratio, ours over sigrok-cli's.
// Last, a session of 100 million samples decoded whole by each, with the peak memory of the
// largest process of each.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AnnotationStore.h"
#include "bench/ProcessRun.h"
#include "CaptureFiles.h"
#include "DecodeRun.h"
#include "DecoderCatalog.h"
#include "EmulatedAnalyzer.h"

namespace {

const DecoderSetup UART{"uart", {{"baudrate", "115200"}}, {{"rx", 2}}};

// 0.66 us per sample: the program's start value; 21.6 ms of UART text.
LogicData FullCapture()
{
    return ReadBackData(EmulatedAnalyzer::Signals(1, 3), DefaultChannelNames(),
                        SamplingSetting{INITIAL_PERIOD_US, TimeBase{1, 3}});
}

std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("tavrel-bench-" + std::to_string(getpid()) + "-" + name);
}

const std::string& RawFile()
{
    static const std::string path = [] {
        const std::string p = TempPath("capture.bin").string();
        const LogicData c = FullCapture();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(c.units.data()), SAMPLE_COUNT);
        return p;
    }();
    return path;
}

// `samples` samples at 10 MHz on 8 channels, channel 3 named RX: a UART line at 115200 baud every
// million samples. Written once per length; empty when it could not be written.
const std::string& UartSession(std::uint64_t samples)
{
    static std::map<std::uint64_t, std::string> written;
    if (const auto it = written.find(samples); it != written.end())
        return it->second;
    const std::string p = TempPath(std::to_string(samples) + ".sr").string();
    LogicData data;
    data.channelNames = DefaultChannelNameList(8);
    data.channelNames[2] = "RX";
    data.sampling = SamplingSetting{0.1, std::nullopt};
    data.units.assign(samples, 0xFF);
    const std::string line = "the quick brown fox jumps over the lazy dog\n";
    constexpr double BIT_SAMPLES = 1e7 / 115200;
    for (std::uint64_t start = 1000; start + 1'000'000 <= std::max<std::uint64_t>(samples, 1'000'000); start += 1'000'000)
        for (std::size_t c = 0; c < line.size(); ++c)
            for (int bit = 0; bit < 10; ++bit) {
                const bool high = bit == 0 ? false : bit == 9 || ((static_cast<unsigned char>(line[c]) >> (bit - 1)) & 1);
                const auto from = static_cast<std::uint64_t>(start + (c * 10 + bit) * BIT_SAMPLES);
                const auto to = std::min(samples, static_cast<std::uint64_t>(start + (c * 10 + bit + 1) * BIT_SAMPLES));
                for (std::uint64_t i = from; i < to; ++i)
                    data.units[i] = high ? 0xFF : 0xFB;
            }
    const bool saved = SaveLogicData(data, p, CaptureFormat::SigrokSession, {.sync = false}).Ok();
    return written[samples] = saved ? p : std::string();
}

// Processor time (user + system) of this process and of the children it has waited for, in ms.
double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Cost {
    double cpuMs = 0;
    double wallMs = 0;
};

// What one run costs: the processes it starts and, for a run in this process, this process too.
template <typename Run>
Cost Measure(bool inThisProcess, Run&& run)
{
    const auto cpu = [&] { return CpuMs(RUSAGE_CHILDREN) + (inThisProcess ? CpuMs(RUSAGE_SELF) : 0); };
    const double cpuBefore = cpu();
    const auto wallBefore = std::chrono::steady_clock::now();
    const bool ok = run();
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - wallBefore;
    return ok ? Cost{cpu() - cpuBefore, wall.count()} : Cost{-1, -1};
}

double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

// Ours and sigrok-cli in turns, the order swapped every iteration. The benchmark's own time is
// ours (wall clock); the counters hold the medians of both and the ratio of processor times.
template <typename Ours>
void TimePairs(benchmark::State& state, bool oursInThisProcess, Ours&& ours, const std::vector<std::string>& sigrok)
{
    std::vector<double> oursCpu, sigrokCpu, oursWall, sigrokWall;
    for (auto _ : state) {
        Cost mine, theirs;
        const auto runOurs = [&] { mine = Measure(oursInThisProcess, ours); };
        const auto runTheirs = [&] { theirs = Measure(false, [&] { return RunProcess(sigrok); }); };
        if (state.iterations() % 2 == 0) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        if (mine.cpuMs < 0 || theirs.cpuMs < 0) {
            state.SkipWithError(mine.cpuMs < 0 ? "our decode failed" : "sigrok-cli failed");
            return;
        }
        state.SetIterationTime(mine.wallMs / 1e3);
        oursCpu.push_back(mine.cpuMs);
        sigrokCpu.push_back(theirs.cpuMs);
        oursWall.push_back(mine.wallMs);
        sigrokWall.push_back(theirs.wallMs);
    }
    state.counters["ours_cpu_ms"] = Median(oursCpu);
    state.counters["sigrok_cpu_ms"] = Median(sigrokCpu);
    state.counters["ours_wall_ms"] = Median(oursWall);
    state.counters["sigrok_wall_ms"] = Median(sigrokWall);
    state.counters["ratio"] = Median(oursCpu) / Median(sigrokCpu);
}

// tavrel-cli decode against sigrok-cli -P uart; the argument is the length in samples.
void BM_DecodeCliPair(benchmark::State& state)
{
    const auto samples = static_cast<std::uint64_t>(state.range(0));
    std::vector<std::string> ours, sigrok;
    if (samples == SAMPLE_COUNT) {
        ours = {TAVREL_CLI, "decode", RawFile(), "--samplerate", "1500000", "-P", "uart:rx=D3:baudrate=115200"};
        sigrok = {"sigrok-cli", "-I", "binary:numchannels=8:samplerate=1500000", "-i", RawFile(), "-P", "uart:rx=2:baudrate=115200"};
    } else {
        const std::string& file = UartSession(samples);
        if (file.empty()) {
            state.SkipWithError("the session could not be written");
            return;
        }
        ours = {TAVREL_CLI, "decode", file, "-P", "uart:rx=RX:baudrate=115200"};
        sigrok = {"sigrok-cli", "-i", file, "-P", "uart:rx=RX:baudrate=115200"};
    }
    TimePairs(state, false, [&] { return RunProcess(ours); }, sigrok);
}
// Fixed counts: every iteration is two whole processes, at the last length about a second each.
BENCHMARK(BM_DecodeCliPair)->Arg(SAMPLE_COUNT)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCliPair)->Arg(2'000'000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCliPair)->Arg(50'000'000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The decoder window's run of a full capture (its decoder process, the library's start and the
// hand-over of the capture included, into the window's compact store) against sigrok-cli.
void BM_DecodeWindowPair(benchmark::State& state)
{
    const LogicData capture = FullCapture();
    InstalledDecoders();  // the window lists the decoders when it opens, once per program
    const auto decode = [&] {
        AnnotationStore kept;
        DecodeControl control;
        control.annotation = [&](Annotation&& a) { return kept.Add(a); };
        return RunDecoders(capture, {UART}, control).Ok() && kept.Size() > 0;
    };
    TimePairs(state, true, decode,
              {"sigrok-cli", "-I", "binary:numchannels=8:samplerate=1500000", "-i", RawFile(), "-P", "uart:rx=2:baudrate=115200"});
}
BENCHMARK(BM_DecodeWindowPair)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 million samples, decoded whole by each, with the peak memory of each one's largest process.
constexpr std::uint64_t LONG_SAMPLES = 100'000'000;

void TimeLongDecode(benchmark::State& state, const std::vector<std::string>& command)
{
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
    if (UartSession(LONG_SAMPLES).empty())
        return state.SkipWithError("the long session could not be written");
    TimeLongDecode(state, {TAVREL_CLI, "decode", UartSession(LONG_SAMPLES), "-P", "uart:rx=RX:baudrate=115200"});
}
BENCHMARK(BM_DecodeLongUart_Cli)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_DecodeLongUart_SigrokCli(benchmark::State& state)
{
    if (UartSession(LONG_SAMPLES).empty())
        return state.SkipWithError("the long session could not be written");
    TimeLongDecode(state, {"sigrok-cli", "-i", UartSession(LONG_SAMPLES), "-P", "uart:rx=RX:baudrate=115200"});
}
BENCHMARK(BM_DecodeLongUart_SigrokCli)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The files written, whichever benchmarks ran.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored))
        if (entry.path().filename().string().starts_with("tavrel-bench-" + std::to_string(getpid()) + "-"))
            std::filesystem::remove(entry.path(), ignored);
    return 0;
}

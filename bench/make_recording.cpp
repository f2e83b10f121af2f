// Writes a long recording of busy lines (bench/LongRecording.h) with the program's own storage
// code, for the benchmarks run from scripts (bench/startup_overview.sh).
//   make_recording SAMPLES TICKS_PER_SAMPLE FILE.sr
#include <cstdio>
#include <cstdlib>

#include "CaptureFiles.h"
#include "bench/LongRecording.h"

int main(int argc, char** argv)
{
    if (argc != 4 || std::atoll(argv[1]) <= 0 || std::atoll(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: make_recording SAMPLES TICKS_PER_SAMPLE FILE.sr\n");
        return 2;
    }
    const LogicData data = LongRecording(std::strtoull(argv[1], nullptr, 10), std::strtoull(argv[2], nullptr, 10));
    const SaveResult saved = SaveLogicData(data, argv[3], CaptureFormat::SigrokSession, {.sync = false});
    if (!saved.Ok()) {
        std::fprintf(stderr, "make_recording: %s\n", saved.error.c_str());
        return 1;
    }
    std::printf("edges=%llu\n", static_cast<unsigned long long>(EdgeCount(data)));
    return 0;
}

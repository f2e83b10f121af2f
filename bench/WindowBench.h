#pragma once
// The window benchmarks' rig and their main().
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "bench/WindowRig.h"

// main() of the window benchmarks.
inline int RunWindowBenchmarks(int argc, char** argv)
{
    UseOffscreenUnlessChosen();
    TavrelApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Writes to stdout the 32768 bytes the emulated analyzer captures at a time base, so that a
// test can compare a file's samples with exactly what the analyzer held.
//   analyzer_memory PRESCALER_CODE TIMER_COUNT
#include <cstdio>
#include <cstdlib>

#include "EmulatedAnalyzer.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: analyzer_memory PRESCALER_CODE TIMER_COUNT\n");
        return 2;
    }
    const SampleArray memory = EmulatedAnalyzer::Signals(static_cast<std::uint8_t>(std::atoi(argv[1])),
                                                         static_cast<std::uint8_t>(std::atoi(argv[2])));
    return std::fwrite(memory.data(), 1, memory.size(), stdout) == memory.size() ? 0 : 1;
}

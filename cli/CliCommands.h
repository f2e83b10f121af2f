#pragma once
// tavrel-cli: the command line read, and the command run. The commands live by concern in
// AnalyzerCommands (scan, status, memtest, capture), FileCommands (info, convert) and
// DecodeCommand. No toolkit, no globals: main() gives it the USB library, a clock, the streams
// and whether stderr is a terminal.
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "UsbApi.h"
#include "Clock.h"

struct CliEnvironment {
    UsbApi& usb;
    Clock& clock;
    std::ostream& out;
    std::ostream& err;
    bool stderrIsTerminal = false;
    // Set by Ctrl-C: a capture in progress stops and keeps what arrived.
    const std::atomic<bool>* interrupted = nullptr;
    // Kept true by the console while its progress line waits for a newline.
    std::atomic<bool>* progressLineOpen = nullptr;
    // Set by a command while it answers Ctrl-C itself (through interrupted); otherwise the
    // first Ctrl-C ends the program at once.
    std::atomic<bool>* stopsOnInterrupt = nullptr;
    // Where decode - reads its capture: standard input.
    int input = 0;
    // The errno of the first write that standard output refused (0: none); without it a failed
    // stream is reported without its reason.
    std::function<int()> outError = nullptr;
};

// args are the words after the program's name; returns the exit code. Standard output that
// refused bytes is said in one line at the end ("tavrel-cli: write error: REASON"), exit 1.
int RunCli(const std::vector<std::string>& args, CliEnvironment& env);

// "tavrel-cli: write error: No space left on device" on err; returns the exit code, 1.
int ReportWriteError(std::ostream& err, int error);

// "5 (stall), 7-9 (timeout), 12 (57 of 200 bytes), 100-163 (not asked for)"
struct ChunkFailure;
std::string DescribeFailedChunks(const std::vector<ChunkFailure>& failures);

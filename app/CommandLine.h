#pragma once
// The window program's command line: --help, --version, or one capture file to open at start.
// Decided before the application object exists, so that --help and --version work without a display.
#include <string>
#include <vector>

struct CommandLineAnswer {
    bool startWindow = true;  // false: print the texts below and end with exitCode
    int exitCode = 0;
    std::string out;
    std::string err;
    // The capture file (.sr, .vcd) to open once the window shows; empty for none.
    std::string fileToOpen;
};

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& args);

// Whether a window can be shown at all: some display is named, or a platform without a
// display (QT_QPA_PLATFORM=offscreen, minimal, vnc) is chosen. On false, message says why.
bool DisplayNamed(std::string& message);

// tavrel-cli: the Tavrel logic analyzer from scripts, on the same analyzer session and capture
// files as the window.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "DescriptorOutput.h"
#include "ExitCodes.h"
#include "LibUsbApi.h"
#include "TemporaryFiles.h"

namespace {
std::atomic<bool> interrupted{false};
std::atomic<bool> progressLineOpen{false};
std::atomic<bool> stopsOnInterrupt{false};

void OnInterrupt(int)
{
    // A capture stops at the first Ctrl-C and keeps what arrived; anything else, and a second
    // Ctrl-C, ends the program at once, after the progress line's newline, and without the
    // hidden file of a save it cut short.
    if (!stopsOnInterrupt.load() || interrupted.exchange(true)) {
        RemoveUnfinishedFiles();
        if (progressLineOpen.load())
            (void)!write(STDERR_FILENO, "\n", 1);
        _exit(130);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    // SIGTERM and SIGHUP end the program as ever, but never leave a save's hidden file behind;
    // a file-size limit fails the write (EFBIG) instead of killing the program.
    RemoveUnfinishedFilesOnEndingSignals();
    std::signal(SIGINT, OnInterrupt);
    LibUsbApi usb;
    SteadyClock clock;
    DescriptorOutput stdoutBuffer(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1);
    std::ostream out(&stdoutBuffer);
    CliEnvironment env{usb, clock, out, std::cerr, isatty(STDERR_FILENO) == 1, &interrupted};
    env.outError = [&stdoutBuffer] { return stdoutBuffer.Error(); };
    env.progressLineOpen = &progressLineOpen;
    env.stopsOnInterrupt = &stopsOnInterrupt;
    const int code = RunCli(std::vector<std::string>(argv + 1, argv + argc), env);
    if (const int error = stdoutBuffer.Close(); error != 0)
        return code == EXIT_INTERRUPTED ? code : ReportWriteError(std::cerr, error);
    return code;
}

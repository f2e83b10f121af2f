// tavrel-cli: the Tavrel logic analyzer from scripts, on the same analyzer session and capture
// files as the window.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "LibUsbApi.h"

namespace {
std::atomic<bool> interrupted{false};

void OnInterrupt(int)
{
    // A second Ctrl-C ends the program at once.
    if (interrupted.exchange(true))
        _exit(130);
}
}  // namespace

int main(int argc, char** argv)
{
    std::signal(SIGINT, OnInterrupt);
    LibUsbApi usb;
    SteadyClock clock;
    CliEnvironment env{usb, clock, std::cout, std::cerr, isatty(STDERR_FILENO) == 1, &interrupted};
    return RunCli(std::vector<std::string>(argv + 1, argv + argc), env);
}

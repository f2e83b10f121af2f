#include "Console.h"

#include <algorithm>

namespace {
constexpr int BAR_WIDTH = 30;
}

Console::Console(std::ostream& out, std::ostream& err, bool quiet, bool progressOnTerminal)
    : out_(out), err_(err), quiet_(quiet), progress_(progressOnTerminal && !quiet)
{
}

void Console::Error(const std::string& message)
{
    EndProgress();
    err_ << "tavrel-cli: " << message << "\n" << std::flush;
}

void Console::Say(const std::string& line)
{
    if (!quiet_)
        out_ << line << "\n" << std::flush;
}

void Console::Progress(double fraction, const std::string& text)
{
    if (!progress_)
        return;
    const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * BAR_WIDTH);
    // \r and erase to the end of the line: the line is redrawn in place.
    err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(BAR_WIDTH - filled), ' ') << "] " << text << "\x1b[K" << std::flush;
    progressShown_ = true;
}

void Console::EndProgress()
{
    if (progressShown_)
        err_ << "\n" << std::flush;
    progressShown_ = false;
}

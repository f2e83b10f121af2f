/*
 * Writes results to one stream and errors, notes and a progress bar to the other. A bar left open
 * is closed with a newline before any error or usage text, so each message starts on its own line.
 * Note goes through Error unless quiet, and Say goes through Note once results are sent to stderr.
 * The shown flag is mirrored into an optional atomic, so outside code can see whether a bar line
 * is still open.
 */
#include "Console.h"

#include <algorithm>

#include "SafeText.h"

namespace {
constexpr int BAR_WIDTH = 30;
}

Console::Console(std::ostream& out, std::ostream& err, bool quiet, bool progressOnTerminal,
                 std::atomic<bool>* progressLineOpen, std::string name)
    : out_(out),
      err_(err),
      quiet_(quiet),
      progress_(progressOnTerminal && !quiet),
      progressLineOpen_(progressLineOpen),
      name_(std::move(name))
{
}

void Console::Error(const std::string& message)
{
    EndProgress();
    err_ << name_ << ": " << PrintableText(message) << "\n" << std::flush;
}

void Console::Usage(const char* text)
{
    EndProgress();
    err_ << text << std::flush;
}

void Console::Note(const std::string& message)
{
    if (!quiet_)
        Error(message);
}

void Console::Say(const std::string& line)
{
    if (resultsToStderr_)
        Note(line);
    else if (!quiet_)
        out_ << PrintableText(line) << "\n" << std::flush;
}

void Console::Progress(double fraction, const std::string& text)
{
    if (!progress_)
        return;
    // Clamped, then truncated: 0.5 fills 15 of 30 cells, and 0.99 fills 29.
    const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * BAR_WIDTH);
    // \r and erase to the end of the line: the line is redrawn in place.
    err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(BAR_WIDTH - filled), ' ') << "] " << PrintableText(text) << "\x1b[K"
         << std::flush;
    SetProgressShown(true);
}

void Console::EndProgress()
{
    // The newline is written only when a bar is open, so calling this repeatedly adds no blank
    // lines.
    if (progressShown_)
        err_ << "\n" << std::flush;
    SetProgressShown(false);
}

void Console::SetProgressShown(bool shown)
{
    progressShown_ = shown;
    // Optional: with no atomic given, only the member flag is kept.
    if (progressLineOpen_ != nullptr)
        progressLineOpen_->store(shown);
}

#include "LineBuffer.h"

#include <cstring>

void LineBuffer::Append(std::string_view bytes)
{
    if (overlong_)
        return;
    // What was handed over goes first; the bytes moved are those after the last whole line,
    // which came with the last pieces, so each byte is moved about once.
    if (at_ > 0) {
        buffer_.erase(0, at_);
        scanned_ -= at_;
        at_ = 0;
    }
    // A line that would pass the bound is never held, not even for a moment.
    if (buffer_.size() + bytes.size() > maxLine_ && NextNewline() == std::string::npos &&
        !std::memchr(bytes.data(), '\n', bytes.size())) {
        searched_ += bytes.size();
        TooLong();
        return;
    }
    buffer_.append(bytes);
    NextNewline();
}

void LineBuffer::TooLong()
{
    // Nothing of it is kept: the line can never be read.
    overlong_ = true;
    buffer_.clear();
    buffer_.shrink_to_fit();
    at_ = scanned_ = 0;
}

std::size_t LineBuffer::NextNewline()
{
    if (scanned_ < at_)
        scanned_ = at_;
    const void* newline = std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_);
    const std::size_t end =
        newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - buffer_.data()) : buffer_.size();
    searched_ += end - scanned_ + (newline ? 1 : 0);
    scanned_ = end;
    if (end - at_ > maxLine_) {
        TooLong();
        return std::string::npos;
    }
    return newline ? end : std::string::npos;
}

bool LineBuffer::HasLine() { return !overlong_ && NextNewline() != std::string::npos; }

bool LineBuffer::HandLines(const std::function<bool(std::string_view)>& onLine)
{
    for (std::size_t newline; !overlong_ && (newline = NextNewline()) != std::string::npos;) {
        const std::string_view line = std::string_view(buffer_).substr(at_, newline - at_);
        at_ = newline + 1;
        scanned_ = at_;
        if (!onLine(line))
            return false;
    }
    return true;
}

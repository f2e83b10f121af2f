#pragma once
// The bytes a child process writes, cut into lines as they come. Each byte is searched for a
// newline once, however the lines arrive (a line of hundreds of megabytes in pipe-sized pieces
// costs as much as many short ones), and a line may hold at most a bound: past it the buffer
// stops taking bytes and says so, so that a writer that never ends its line cannot fill memory.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class LineBuffer {
public:
    explicit LineBuffer(std::size_t maxLine) : maxLine_(maxLine) {}

    void Append(std::string_view bytes);
    // Hands each whole line (without its newline) to onLine; false when onLine asked to stop,
    // the lines after it being kept for the next call.
    bool HandLines(const std::function<bool(std::string_view)>& onLine);
    // A whole line is waiting.
    bool HasLine();
    // The line being read is longer than the bound: nothing more is taken.
    bool Overlong() const { return overlong_; }
    std::size_t MaxLine() const { return maxLine_; }
    // Bytes searched for a newline so far: how much work the lines took.
    std::size_t Searched() const { return searched_; }

private:
    // The newline ending the line at at_, or npos; the bytes after scanned_ are searched once.
    std::size_t NextNewline();
    void TooLong();

    std::size_t maxLine_;
    std::string buffer_;
    std::size_t at_ = 0;       // where the next line starts
    std::size_t scanned_ = 0;  // from at_ to here there is no newline
    std::size_t searched_ = 0;
    bool overlong_ = false;
};

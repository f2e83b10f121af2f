#pragma once
// Where tavrel-cli speaks: results on stdout, errors one line each on stderr, and a progress
// line on stderr only when it is a terminal.
#include <cstdint>
#include <ostream>
#include <string>

class Console {
public:
    Console(std::ostream& out, std::ostream& err, bool quiet, bool progressOnTerminal);

    std::ostream& Out() { return out_; }
    // "tavrel-cli: message"
    void Error(const std::string& message);
    // A result line on stdout, unless --quiet.
    void Say(const std::string& line);

    // Redraws the one progress line: a bar of fraction (0..1) and a text after it.
    void Progress(double fraction, const std::string& text);
    // Ends the progress line, if one is shown.
    void EndProgress();

private:
    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
    bool progress_;
    bool progressShown_ = false;
};

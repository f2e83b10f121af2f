#pragma once
// Where tavrel-cli speaks: results on stdout, errors one line each on stderr, and a progress
// line on stderr only when it is a terminal. Every line passes through PrintableText: names and
// metadata read from files never reach the terminal as control sequences.
#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

class Console {
public:
    // progressLineOpen, when given, is kept true while a progress line waits for its newline (the
    // Ctrl-C handler ends the line before the program ends).
    // name starts each line on stderr: "tavrel-cli", or "tavrel-cli decode" for that command's.
    Console(std::ostream& out, std::ostream& err, bool quiet, bool progressOnTerminal,
            std::atomic<bool>* progressLineOpen = nullptr, std::string name = "tavrel-cli");

    std::ostream& Out() { return out_; }
    // "tavrel-cli: message"
    void Error(const std::string& message);
    // The program's own text on stderr as it stands (a usage after the line that said what was
    // wrong); it echoes nothing typed.
    void Usage(const char* text);
    // "tavrel-cli: message" on stderr, unless --quiet: what the user should know beside the result.
    void Note(const std::string& message);
    // A result line on stdout, unless --quiet; on stderr as a note once stdout carries a file.
    void Say(const std::string& line);
    // Standard output carries a capture file from now on (-o -).
    void ResultsToStderr() { resultsToStderr_ = true; }

    // Redraws the one progress line: a bar of fraction (0..1) and a text after it.
    void Progress(double fraction, const std::string& text);
    // Ends the progress line, if one is shown.
    void EndProgress();

private:
    void SetProgressShown(bool shown);

    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
    bool progress_;
    bool progressShown_ = false;
    bool resultsToStderr_ = false;
    std::atomic<bool>* progressLineOpen_;
    std::string name_;
};

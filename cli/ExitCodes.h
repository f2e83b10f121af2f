#pragma once
// tavrel-cli's exit codes, as --help and the manual page list them. 1 stays what it always was,
// bad usage or input, so that a script tells a refused command line from a result: compare's
// "different" and capture --until's "no match" have codes of their own.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_USAGE = 1;          // bad usage or value; a file that cannot be read or written
inline constexpr int EXIT_CANNOT_WRITE = 1;   // a file, or standard output, that cannot be written
inline constexpr int EXIT_NO_ANALYZER = 2;    // no analyzer, no permission, in use, or disconnected
inline constexpr int EXIT_NO_ANSWER = 3;      // the analyzer did not answer within the bounds
inline constexpr int EXIT_INCOMPLETE = 4;     // the capture is incomplete (the file is still written)
inline constexpr int EXIT_DIFFERENT = 5;     // compare: the captures differ
inline constexpr int EXIT_NO_MATCH = 6;      // capture --until: no capture held the pattern within the bounds
inline constexpr int EXIT_INTERRUPTED = 130;  // Ctrl-C

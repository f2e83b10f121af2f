#pragma once
// What a reader cut, left out or changed on the way in: its kind and numbers, which each front
// end words in its own language (Text() is the English of the command line).
#include <cstdint>
#include <string>

#include "Capture.h"

// Why a file cannot hold a channel name (storage/ChannelNameRules.h).
enum class NameProblem { TooLong, NotUtf8, ControlCharacter, HoldsVcdEnd, HoldsCsvSeparator };

// "channel D3's name is not valid UTF-8"; `channel` is 0-based.
std::string NameProblemText(int channel, NameProblem problem);

struct FileWarning {
    enum class Kind {
        LeftOutAnalog,       // count: analog channels left out
        LeftOutDevices,      // count: devices other than the first, left out
        KeptSignals,         // count: the file's 1-bit signals, of which the first `kept` are kept
        LeftOutWideSignals,  // count: signals wider than 1 bit, left out
        UndefinedLevels,     // x and z read as 0
        FewSamples,          // count: the file's samples; the window repeats the last one up to SAMPLE_COUNT
        TimestampsDisagree,  // the file's own period, and the timestamps' period it is read at
        UnusableName,        // channel (0-based) and problem: the channel keeps its default name
    };
    Kind kind;
    std::int64_t count = 0;
    double ownPeriodUs = 0;
    double readPeriodUs = 0;
    int channel = 0;
    NameProblem problem = NameProblem::TooLong;
    // The channels kept: the window's eight, or the most a file's data holds.
    int kept = CHANNEL_COUNT;

    // One line in English, as tavrel-cli prints it.
    std::string Text() const;

    friend bool operator==(const FileWarning&, const FileWarning&) = default;
};

// A period in microseconds to six significant digits, in any locale: "0.666667".
std::string ShortPeriodText(double periodUs);

/*
 * Turns what a reader recorded into one English line: FileWarning::Text picks the wording by kind
 * and fills in its numbers, using NameProblemText for a name a file cannot hold and
 * ShortPeriodText for periods. Channels arrive 0-based and are shown by their default name for
 * channel + 1.
 */
#include "FileWarning.h"

#include <charconv>

#include "Capture.h"
#include "ChannelNameRules.h"

std::string ShortPeriodText(double periodUs)
{
    char text[32];
    // to_chars ignores the locale, so 2/3 prints as "0.666667" with six significant digits; on an
    // error code the text is "?".
    const auto [end, ec] = std::to_chars(text, text + sizeof text, periodUs, std::chars_format::general, 6);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

std::string NameProblemText(int channel, NameProblem problem)
{
    // With channel 2 this begins "channel D3's name ".
    const std::string name = "channel " + DefaultChannelName(channel + 1) + "'s name ";
    switch (problem) {
    case NameProblem::TooLong:
        return name + "is longer than " + std::to_string(MAX_CHANNEL_NAME_BYTES) + " bytes";
    case NameProblem::NotUtf8:
        return name + "is not valid UTF-8";
    case NameProblem::ControlCharacter:
        return name + "holds a control character";
    case NameProblem::HoldsVcdEnd:
        return name + "holds \"$end\", which ends a definition in a VCD";
    case NameProblem::HoldsCsvSeparator:
        return name + "holds ',' or ';', which other tools read as a column separator or a comment in a CSV";
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return name + "cannot be written";
}

std::string FileWarning::Text() const
{
    const std::string n = std::to_string(count);
    switch (kind) {
    case Kind::LeftOutAnalog:
        return "left out " + n + " analog channel(s)";
    case Kind::LeftOutDevices:
        return "left out " + n + " other device(s); kept device 1";
    case Kind::KeptSignals:
        // Here `kept` is the part and `count` the whole, as in "kept the first 8 of 12".
        return "kept the first " + std::to_string(kept) + " of " + n + " 1-bit signals";
    case Kind::LeftOutWideSignals:
        return "left out " + n + " signal(s) wider than 1 bit";
    case Kind::UndefinedLevels:
        return "undefined levels (x, z) read as 0";
    case Kind::FewSamples:
        return "the file holds " + n + " samples; the last one is repeated up to " + std::to_string(SAMPLE_COUNT);
    case Kind::TimestampsDisagree:
        return "the timestamps disagree with the file's own sample period of " + ShortPeriodText(ownPeriodUs) +
               " us; read by the timestamps at " + ShortPeriodText(readPeriodUs) + " us";
    case Kind::UnusableName:
        return NameProblemText(channel, problem) + "; read as " + DefaultChannelName(channel + 1);
    }
    return {};
}

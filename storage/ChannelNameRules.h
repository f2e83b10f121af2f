#pragma once
// Which channel names a file may hold, so that this program and the field's tools read back the
// same names: every writer refuses, before it writes, a name it cannot hold, and every reader
// renames such a name to the channel's default with a warning.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CaptureFiles.h"
#include "FileWarning.h"
#include "Outcome.h"

// The longest name a file holds, in bytes.
inline constexpr std::size_t MAX_CHANNEL_NAME_BYTES = 256;

// Why a file of `format` cannot hold `name`; nullopt when it can. Any format: valid UTF-8 without control characters, at most
// MAX_CHANNEL_NAME_BYTES. A VCD name never holds "$end", which ends its definition for sigrok; a
// CSV name never holds ',' or ';', which sigrok reads as a column separator and a comment.
std::optional<NameProblem> ChannelNameProblem(std::string_view name, CaptureFormat format);

// Failed (error: the first name the file cannot hold, in one line) when it cannot hold them all.
struct FileChannelNames : Outcome {
    FileChannelNames() = default;
    // The names as the file writes them: an empty name is the channel's default ("D1" .. "D8").
    ChannelNames names;
    // The first name it cannot hold: its channel (0-based; -1 when there is none) and why.
    int badChannel = -1;
    NameProblem problem = NameProblem::TooLong;
};
FileChannelNames NamesForFile(const ChannelNames& names, CaptureFormat format);

// The same for any number of channels (LogicData).
struct FileChannelNameList : Outcome {
    FileChannelNameList() = default;
    std::vector<std::string> names;
    int badChannel = -1;
    NameProblem problem = NameProblem::TooLong;
};
FileChannelNameList NamesForFile(const std::vector<std::string>& names, CaptureFormat format);

/*
 * Checks channel names against what each file format can hold, and fills in default names for
 * empty ones. ChannelNameProblem tests one name in a fixed order: length, UTF-8, control
 * characters, then the VCD or CSV separators. NamesForFile applies that test to every name and
 * records the first channel that fails.
 */
#include "ChannelNameRules.h"

#include <glib.h>

#include <algorithm>

std::optional<NameProblem> ChannelNameProblem(std::string_view name, CaptureFormat format)
{
    if (name.size() > MAX_CHANNEL_NAME_BYTES)
        return NameProblem::TooLong;
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return NameProblem::NotUtf8;
    // Bytes below 0x20 and DEL are refused. Bytes of 0x80 and above pass this test, since they
    // belong to UTF-8 sequences already validated.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return NameProblem::ControlCharacter;
    if (format == CaptureFormat::Vcd && name.find("$end") != std::string_view::npos)
        return NameProblem::HoldsVcdEnd;
    if (format == CaptureFormat::Csv && name.find_first_of(",;") != std::string_view::npos)
        return NameProblem::HoldsCsvSeparator;
    return std::nullopt;
}

FileChannelNameList NamesForFile(const std::vector<std::string>& names, CaptureFormat format)
{
    FileChannelNameList file;
    file.names = names;
    for (std::size_t n = 0; n < file.names.size(); ++n) {
        const int channel = static_cast<int>(n);
        // An empty name becomes the default for its 1-based number: the third channel, at index 2,
        // gets DefaultChannelName(3). The default is then checked like any other name.
        if (file.names[n].empty())
            file.names[n] = DefaultChannelName(channel + 1);
        // Only the first problem is kept, while later empty names are still given defaults.
        if (const auto problem = ChannelNameProblem(file.names[n], format); problem && file.badChannel < 0) {
            file.error = NameProblemText(channel, *problem);
            file.badChannel = channel;
            file.problem = *problem;
        }
    }
    return file;
}

FileChannelNames NamesForFile(const ChannelNames& names, CaptureFormat format)
{
    const FileChannelNameList list = NamesForFile(std::vector<std::string>(names.begin(), names.end()), format);
    FileChannelNames file;
    file.error = list.error;
    file.badChannel = list.badChannel;
    file.problem = list.problem;
    // The list was built from names, so it holds as many entries as are copied back.
    std::copy(list.names.begin(), list.names.end(), file.names.begin());
    return file;
}

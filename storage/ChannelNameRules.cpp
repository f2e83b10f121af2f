#include "ChannelNameRules.h"

#include <glib.h>

std::optional<NameProblem> ChannelNameProblem(std::string_view name, CaptureFormat format)
{
    if (name.size() > MAX_CHANNEL_NAME_BYTES)
        return NameProblem::TooLong;
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return NameProblem::NotUtf8;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return NameProblem::ControlCharacter;
    if (format == CaptureFormat::Vcd && name.find("$end") != std::string_view::npos)
        return NameProblem::HoldsVcdEnd;
    if (format == CaptureFormat::Csv && name.find_first_of(",;") != std::string_view::npos)
        return NameProblem::HoldsCsvSeparator;
    return std::nullopt;
}

FileChannelNames NamesForFile(const ChannelNames& names, CaptureFormat format)
{
    FileChannelNames file{names, {}};
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        if (file.names[n].empty())
            file.names[n] = DefaultChannelName(n + 1);
        if (const auto problem = ChannelNameProblem(file.names[n], format); problem && file.badChannel < 0) {
            file.error = NameProblemText(n, *problem);
            file.badChannel = n;
            file.problem = *problem;
        }
    }
    return file;
}

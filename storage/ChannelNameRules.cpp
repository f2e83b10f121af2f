#include "storage/ChannelNameRules.h"

#include <glib.h>

std::optional<std::string> ChannelNameProblem(int channel, std::string_view name, CaptureFormat format)
{
    const std::string what = "channel " + DefaultChannelName(channel + 1) + "'s name ";
    if (name.size() > MAX_CHANNEL_NAME_BYTES)
        return what + "is longer than " + std::to_string(MAX_CHANNEL_NAME_BYTES) + " bytes";
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return what + "is not valid UTF-8";
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return what + "holds a control character";
    if (format == CaptureFormat::Vcd && name.find("$end") != std::string_view::npos)
        return what + "holds \"$end\", which ends a definition in a VCD";
    if (format == CaptureFormat::Csv && name.find_first_of(",;") != std::string_view::npos)
        return what + "holds ',' or ';', which other tools read as a column separator or a comment in a CSV";
    return std::nullopt;
}

FileChannelNames NamesForFile(const ChannelNames& names, CaptureFormat format)
{
    FileChannelNames file{names, {}};
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        if (file.names[n].empty())
            file.names[n] = DefaultChannelName(n + 1);
        if (const auto problem = ChannelNameProblem(n, file.names[n], format); problem && file.error.empty())
            file.error = *problem;
    }
    return file;
}

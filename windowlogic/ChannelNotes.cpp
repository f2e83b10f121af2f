/*
 * Moves channel names between the capture and the window's note fields in both directions; a field
 * left empty stands for that channel's default name.
 */
#include "ChannelNotes.h"

ChannelNames ChannelNamesFromNotes(WindowOps& window)
{
    ChannelNames names = DefaultChannelNames();
    for (int n = 1; n <= CHANNEL_COUNT; ++n) {
        std::string note = window.ChannelNote(n);
        if (!note.empty())
            names[n - 1] = std::move(note);
    }
    return names;
}

void ShowChannelNames(WindowOps& window, const ChannelNames& names)
{
    for (int n = 1; n <= CHANNEL_COUNT; ++n) {
        const std::string& name = names[n - 1];
        window.SetChannelNote(n, name == DefaultChannelName(n) ? std::string() : name);
    }
}

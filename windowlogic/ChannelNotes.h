#pragma once
// Channel names and the "信号标注" fields: an empty field names its channel "D1" .. "D8".
#include "Capture.h"
#include "WindowOps.h"

ChannelNames ChannelNamesFromNotes(WindowOps& window);
// A default name shows as an empty field, so names round-trip through the fields unchanged.
void ShowChannelNames(WindowOps& window, const ChannelNames& names);

#pragma once
// Text that came from a file or the command line (channel names, metadata, a reader's warning,
// a file name or an option as typed) on its way to a terminal or a script: never a control
// sequence, never bytes that are not UTF-8. Every line that echoes what a user gave passes here.
#include <string>
#include <string_view>

// Control characters (C0 but tab, DEL, C1) and bytes that are not UTF-8 become "\xHH".
std::string PrintableText(std::string_view text);

// A JSON string with its quotes: control characters as \u00XX, bytes that are not UTF-8 as U+FFFD.
std::string JsonString(std::string_view text);

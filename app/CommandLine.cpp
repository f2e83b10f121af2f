#include "CommandLine.h"

#include <cstdlib>
#include <string_view>

#include "TavrelVersion.h"

namespace {
const char* const HELP_TEXT =
    "Usage: tavrel [--help | --version]\n"
    "\n"
    "The window of the Tavrel eight-channel USB logic analyzer (03eb:c7b4): connect, set the\n"
    "sampling period, capture, read back and inspect the channels D1-D8.\n"
    "It reads no other arguments, no environment and no configuration of its own.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "The command-line program tavrel-cli works with the same analyzer without a window.\n";

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}
}  // namespace

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& args)
{
    if (args.empty())
        return {};
    const std::string& first = args.front();
    const bool known = first == "--help" || first == "--version";
    if (!known)
        return {false, 1, "", "tavrel: unknown argument '" + first + "' (tavrel --help lists the arguments)\n"};
    if (args.size() > 1)
        return {false, 1, "", "tavrel: " + first + " takes no further arguments ('" + args[1] + "')\n"};
    if (first == "--help")
        return {false, 0, HELP_TEXT, ""};
    return {false, 0, std::string("tavrel ") + TAVREL_VERSION + "\n", ""};
}

bool DisplayNamed(std::string& message)
{
    // Qt picks the platform from QT_QPA_PLATFORM ("xcb", "wayland;xcb", "offscreen"...); only
    // the windowing ones need a display.
    if (const char* platform = Env("QT_QPA_PLATFORM")) {
        const std::string_view p(platform);
        if (p.find("xcb") == std::string_view::npos && p.find("wayland") == std::string_view::npos)
            return true;
    }
    if (Env("DISPLAY") != nullptr || Env("WAYLAND_DISPLAY") != nullptr)
        return true;
    message = "tavrel: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
    return false;
}

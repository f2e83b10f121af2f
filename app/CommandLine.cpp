#include "CommandLine.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "OptionTable.h"
#include "SafeText.h"
#include "TavrelVersion.h"

namespace {
const char* const HELP_HEAD =
    "Usage: tavrel [--help | --version]\n"
    "       tavrel [--] [FILE.sr | FILE.vcd]\n"
    "\n"
    "The window of the Tavrel eight-channel USB logic analyzer (03eb:c7b4): connect, set the\n"
    "sampling period, capture, read back and inspect the channels D1-D8.\n"
    "\n"
    "  FILE       a capture file, a sigrok session (.sr) or a VCD (.vcd), opened at start as\n"
    "             \"打开采集…\" opens one; a file that cannot be read is said in a box\n";
const char* const HELP_TAIL =
    "\n"
    "What it keeps between runs:\n"
    "  $XDG_DATA_HOME/tavrel/captures/ (~/.local/share/tavrel/captures/ without XDG_DATA_HOME)\n"
    "             every capture read back, as a .sr file; the newest 100 are kept\n"
    "  ~/.config/tavrel/ ($XDG_CONFIG_HOME/tavrel/ when that is set)\n"
    "             tavrel.conf: the file dialogs' last folder, the windows' places (for each\n"
    "             arrangement of screens), the overview's hidden channels and the decoder\n"
    "             window's last set-up (taken over once from decoder.conf, where an earlier\n"
    "             version kept it)\n"
    "It finds the display by DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.\n"
    "\n"
    "The command-line program tavrel-cli works with the same analyzer without a window.\n";
// The help's column: under FILE's text.
constexpr std::size_t HELP_COLUMN = 13;

// An answer that ends the program with the texts to print.
CommandLineAnswer Ends(int exitCode, std::string out, std::string err)
{
    CommandLineAnswer answer;
    answer.startWindow = false;
    answer.exitCode = exitCode;
    answer.out = std::move(out);
    answer.err = std::move(err);
    return answer;
}

// A refusal: one line that may echo the arguments, never as control sequences.
CommandLineAnswer Refuses(const std::string& line) { return Ends(1, "", "tavrel: " + PrintableText(line) + "\n"); }

// The extensions of the capture files the window opens, in any case ("CAPTURE.SR").
bool IsCaptureFileName(const std::string& name)
{
    const auto endsWith = [&](std::string_view ext) {
        if (name.size() <= ext.size())
            return false;
        for (std::size_t i = 0; i < ext.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(name[name.size() - ext.size() + i])) != ext[i])
                return false;
        return true;
    };
    return endsWith(".sr") || endsWith(".vcd");
}

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}
}  // namespace

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& args)
{
    const OptionRow options[] = {
        {"help", 0, nullptr, "print this text and exit", {}},
        {"version", 0, nullptr, "print the version and exit", {}},
    };
    if (args.empty())
        return {};
    const OptionWords words = ReadOptionWords(options, args);
    const std::string& first = args.front();
    const auto unknown = [&] { return Refuses("unknown argument '" + first + "' (tavrel --help lists the arguments)"); };
    // The first word decides; a word after the one it allows is one too many.
    if (first.starts_with("-") && first != "--") {
        if (first == "-" || (!words.Ok() && words.error.word == first))
            return unknown();
        if (args.size() > 1)
            return Refuses(first + " takes no further arguments ('" + args[1] + "')");
        if (words.Given("help"))
            return Ends(0, HELP_HEAD + OptionHelp(options, HELP_COLUMN) + HELP_TAIL, "");
        return Ends(0, std::string("tavrel ") + TAVREL_VERSION + "\n", "");
    }
    // A file: the only word, or the one after "--" (for a name that starts with a dash).
    const std::size_t at = first == "--" ? 1 : 0;
    if (args.size() == at)
        return unknown();
    const std::string& file = args[at];
    if (args.size() > at + 1)
        return Refuses("one capture file at a time ('" + args[at + 1] + "' is a second one)");
    if (!IsCaptureFileName(file))
        return Refuses("cannot open '" + file + "': a capture file is a sigrok session (.sr) or a VCD (.vcd)");
    CommandLineAnswer answer;
    answer.fileToOpen = file;
    return answer;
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

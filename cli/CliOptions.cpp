#include "CliOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct OptionSpec {
    const char* longName;
    const char* shortName;  // "" for none
    bool takesValue;
    std::vector<std::string> commands;  // empty: every command
};

const std::vector<OptionSpec> OPTIONS = {
    {"--period", "", true, {"capture"}},
    {"--frequency", "", true, {"capture"}},
    {"--timeout", "", true, {"capture"}},
    {"--output", "-o", true, {"capture", "convert"}},
    {"--format", "", true, {"capture", "convert"}},
    {"--channel-names", "", true, {"capture", "convert"}},
    {"--json", "", false, {"scan", "status", "info"}},
    {"--quiet", "-q", false, {}},
    {"--help", "-h", false, {}},
    {"--version", "", false, {}},
};

const OptionSpec* FindOption(const std::string& word)
{
    for (const OptionSpec& o : OPTIONS)
        if (word == o.longName || (*o.shortName != '\0' && word == o.shortName))
            return &o;
    return nullptr;
}

// "--timeout" takes a number of seconds above 0 that is finite.
std::optional<double> Seconds(const std::string& text)
{
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(s) || !(s > 0))
        return std::nullopt;
    return s;
}

}  // namespace

const std::vector<std::string>& CommandNames()
{
    static const std::vector<std::string> names{"scan", "status", "memtest", "capture", "convert", "info", "decode"};
    return names;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    CliOptions& o = parsed.options;
    bool help = false;
    bool version = false;
    bool endOfOptions = false;
    std::vector<const OptionSpec*> given;
    auto refuse = [&](const std::string& message) {
        if (parsed.error.empty())
            parsed.error = message;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (o.command == "decode") {
            // Everything after "decode" belongs to it.
            parsed.decodeArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        const bool looksLikeOption = !endOfOptions && a.size() > 1 && a[0] == '-';
        if (!looksLikeOption) {
            (o.command.empty() ? o.command : o.positional.emplace_back()) = a;
            continue;
        }
        if (a == "--") {
            endOfOptions = true;
            continue;
        }
        const std::size_t equals = a.starts_with("--") ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, equals);
        const OptionSpec* option = FindOption(name);
        if (option == nullptr) {
            refuse("unknown option '" + name + "'");
            continue;
        }
        std::optional<std::string> value;
        if (equals != std::string::npos) {
            if (!option->takesValue) {
                refuse(name + " takes no value");
                continue;
            }
            value = a.substr(equals + 1);
        } else if (option->takesValue) {
            if (i + 1 >= args.size()) {
                refuse(name + " needs a value");
                continue;
            }
            value = args[++i];
        }
        given.push_back(option);
        const std::string longName = option->longName;
        if (longName == "--help")
            help = true;
        else if (longName == "--version")
            version = true;
        else if (longName == "--quiet")
            o.quiet = true;
        else if (longName == "--json")
            o.json = true;
        else if (longName == "--period")
            o.period = value;
        else if (longName == "--frequency")
            o.frequency = value;
        else if (longName == "--output")
            o.output = value;
        else if (longName == "--format")
            o.format = value;
        else if (longName == "--channel-names")
            o.channelNames = value;
        else if (longName == "--timeout") {
            o.timeoutS = Seconds(*value);
            if (!o.timeoutS)
                refuse("--timeout needs a number of seconds above 0, not '" + *value + "'");
        }
    }
    const auto& commands = CommandNames();
    const bool knownCommand = std::find(commands.begin(), commands.end(), o.command) != commands.end();
    if (help) {
        parsed.end = CommandLineEnd::Help;
        if (!knownCommand)
            o.command.clear();
        return parsed;
    }
    if (version && o.command.empty()) {
        parsed.end = CommandLineEnd::Version;
        return parsed;
    }
    if (parsed.error.empty()) {
        if (o.command.empty())
            refuse("no command given");
        else if (!knownCommand)
            refuse("unknown command '" + o.command + "'");
        else
            for (const OptionSpec* option : given) {
                const auto& takers = option->commands;
                if (std::string(option->longName) == "--version")
                    refuse("--version stands alone");
                else if (!takers.empty() && std::find(takers.begin(), takers.end(), o.command) == takers.end())
                    refuse(o.command + " takes no option " + option->longName);
                if (!parsed.error.empty())
                    break;
            }
    }
    parsed.end = parsed.error.empty() ? CommandLineEnd::Run : CommandLineEnd::Refused;
    return parsed;
}

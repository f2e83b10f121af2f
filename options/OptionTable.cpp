#include "OptionTable.h"

#include <getopt.h>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace {

// The width of a help line, beyond which an option's help goes below it.
constexpr std::size_t LINE_WIDTH = 100;

// getopt_long keeps its place in globals: one reading at a time.
std::mutex getoptInUse;

const OptionRow* ByShortName(std::span<const OptionRow> table, int c)
{
    for (const OptionRow& row : table)
        if (row.shortName != 0 && row.shortName == c)
            return &row;
    return nullptr;
}

// "--name" of "--name=value"; "-x" for the short option c.
std::string LongNameOf(const std::string& word) { return word.substr(0, word.find('=')); }
std::string ShortNameOf(int c) { return std::string("-") + static_cast<char>(c); }

// The getopt_long string: '-' returns the operands in order (each as option 1, never moved
// about), ':' tells a missing value from an unknown option.
std::string ShortOptions(std::span<const OptionRow> table)
{
    std::string text = "-:";
    for (const OptionRow& row : table)
        if (row.shortName != 0) {
            text += row.shortName;
            if (row.argument != nullptr)
                text += ':';
        }
    return text;
}

std::vector<option> LongOptions(std::span<const OptionRow> table)
{
    std::vector<option> options;
    for (std::size_t i = 0; i < table.size(); ++i)
        options.push_back({table[i].longName, table[i].argument != nullptr ? required_argument : no_argument, nullptr,
                           static_cast<int>(256 + i)});
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

}  // namespace

bool OptionWords::Given(const char* longName) const
{
    return std::any_of(given.begin(), given.end(), [&](const OptionRow* row) { return std::string(row->longName) == longName; });
}

OptionWords ReadOptionWords(std::span<const OptionRow> table, const std::vector<std::string>& words,
                            const OptionReading& reading)
{
    OptionWords result;
    const auto refuse = [&](OptionError::Kind kind, const std::string& word, const std::string& name,
                            const std::string& why = {}) {
        if (result.Ok())
            result.error = {kind, word, name, why};
    };
    std::vector<std::string> storage(words.size() + 1);
    storage[0] = "tavrel";
    std::copy(words.begin(), words.end(), storage.begin() + 1);
    std::vector<char*> argv;
    for (std::string& word : storage)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());
    const std::string shortOptions = ShortOptions(table);
    const std::vector<option> longOptions = LongOptions(table);

    const std::lock_guard lock(getoptInUse);
    opterr = 0;
    optind = 0;  // 0, not 1: glibc starts afresh, also within a cluster of short options
    for (;;) {
        // The word getopt_long is at: a short option's cluster keeps optind on its word.
        const int at = optind == 0 ? 1 : optind;
        const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (c == -1)
            break;
        const std::string word = at < argc ? storage[static_cast<std::size_t>(at)] : std::string();
        if (c == 1) {
            result.operands.emplace_back(optarg);
            if (reading.stopAfter && reading.stopAfter(result.operands.back())) {
                result.rest.assign(storage.begin() + optind, storage.end());
                return result;
            }
            continue;
        }
        const bool isLong = word.starts_with("--");
        const OptionRow* row = nullptr;
        if (c >= 256)
            row = &table[static_cast<std::size_t>(c - 256)];
        else if (c != '?' && c != ':')
            row = ByShortName(table, c);
        else if (c == ':')
            row = isLong ? nullptr : ByShortName(table, optopt);
        if (c == ':' || c == '?') {
            // Which option the word names: by its whole long name, or by the short one getopt met.
            const std::string name = isLong ? LongNameOf(word) : ShortNameOf(optopt);
            const OptionRow* named = row;
            if (isLong)
                for (const OptionRow& r : table)
                    if (name == std::string("--") + r.longName)
                        named = &r;
            if (named == nullptr)
                refuse(OptionError::Kind::Unknown, word, name);
            else if (c == ':')
                refuse(OptionError::Kind::MissingValue, word, name);
            else
                refuse(OptionError::Kind::ValueGiven, word, name);
            continue;
        }
        // A long option is known by its whole name only: getopt_long would take "--freq" for
        // --frequency, and a script written so would break once another option starts alike.
        if (isLong && LongNameOf(word) != std::string("--") + row->longName) {
            refuse(OptionError::Kind::Unknown, word, LongNameOf(word));
            optind = at + 1;  // the next word was no value of it
            continue;
        }
        result.given.push_back(row);
        const std::string value = row->argument != nullptr ? std::string(optarg) : std::string();
        if (row->set)
            if (std::string why = row->set(value); !why.empty())
                refuse(OptionError::Kind::Refused, word, isLong ? LongNameOf(word) : ShortNameOf(c), why);
    }
    for (int i = optind; i < argc; ++i)
        result.operands.push_back(storage[static_cast<std::size_t>(i)]);
    return result;
}

std::string OptionErrorText(const OptionError& error)
{
    switch (error.kind) {
    case OptionError::Kind::None:
        break;
    case OptionError::Kind::Unknown:
        return "unknown option '" + error.name + "'";
    case OptionError::Kind::MissingValue:
        return error.name + " needs a value";
    case OptionError::Kind::ValueGiven:
        return error.name + " takes no value";
    case OptionError::Kind::Refused:
        return error.why;
    }
    return {};
}

std::string OptionHelp(std::span<const OptionRow> table, std::size_t column)
{
    std::string text;
    for (const OptionRow& row : table) {
        if (*row.help == '\0')
            continue;
        std::string names = "  ";
        if (row.shortName != 0)
            names += std::string("-") + row.shortName + ", ";
        names += std::string("--") + row.longName;
        if (row.argument != nullptr)
            names += std::string(" ") + row.argument;
        // A long option stands alone on its line when its help would not fit beside it.
        const std::string_view help = row.help;
        if (names.size() + 2 <= column)
            names += std::string(column - names.size(), ' ');
        else if (names.size() + 2 + help.substr(0, help.find('\n')).size() <= LINE_WIDTH)
            names += "  ";
        else
            names += "\n" + std::string(column, ' ');
        text += names;
        // Continuation lines start under the help column.
        for (const char* c = row.help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n')
                text += std::string(column, ' ');
        }
        text += '\n';
    }
    return text;
}

#pragma once
// A command line read against one table of options: each option is named once, with its long
// and short name, the value it takes, its help line and what it sets. glibc's getopt_long reads
// the words (--option value, --option=value, -o value, -ovalue, -qo value, -- to end the options);
// the help lists the same rows. The table's owner words the refusals its users know.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct OptionRow {
    const char* longName;         // "output", without the dashes
    char shortName = 0;           // 'o'; 0 for none
    const char* argument = nullptr;  // what the value is ("FILE"); nullptr for an option without one
    const char* help = "";        // its help line; a '\n' goes on under the help column
    // What the option sets from its value ("" for one without a value); returns why the value is
    // refused, or "" when it is taken.
    std::function<std::string(const std::string& value)> set;
};

// Why a word was refused; the first one of a command line.
struct OptionError {
    enum class Kind {
        None,
        Unknown,       // no such option (a long name is matched whole, never by its start)
        MissingValue,  // the option takes a value and none followed
        ValueGiven,    // --flag=value for an option that takes none
        Refused,       // the option's set() refused its value
    };
    Kind kind = Kind::None;
    std::string word;  // the word as typed ("--fast=1", "-x")
    std::string name;  // the option as typed without its value ("--fast", "-x")
    std::string why;   // Refused: what set() said
};

struct OptionReading {
    // Called with each word that is no option, in order; returning true ends the reading there:
    // the words after it are left in `rest`, unread (a command that reads its own options).
    std::function<bool(const std::string& operand)> stopAfter;
};

struct OptionWords {
    std::vector<std::string> operands;   // the words that are no option, in order ("-" is one)
    std::vector<const OptionRow*> given;  // the options taken, in order
    OptionError error;                    // the first refusal; reading goes on past it
    std::vector<std::string> rest;        // the words after the operand that ended the reading
    bool Ok() const { return error.kind == OptionError::Kind::None; }
    bool Given(const char* longName) const;
};

// Reads words (without the program's name) against the table. An option's set() is called as
// it is met, also after a refusal, so that --help further on is still seen.
OptionWords ReadOptionWords(std::span<const OptionRow> table, const std::vector<std::string>& words,
                            const OptionReading& reading = {});

// The refusal in one line: "unknown option '--fast'", "--output needs a value", "--json takes no
// value", or what set() said.
std::string OptionErrorText(const OptionError& error);

// The table's help, a line per option: "  -o, --output FILE        the file to write"; rows
// without help are left out. The help starts at `column`, or two spaces after a longer option, or
// under the option when it would not fit beside it within 100 characters.
std::string OptionHelp(std::span<const OptionRow> table, std::size_t column = 27);

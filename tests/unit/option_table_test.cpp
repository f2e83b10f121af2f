// The option layer both programs read their command lines with: one table, getopt_long's words,
// the refusals in one line, and the help from the same rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OptionTable.h"

namespace {

// A small command: a value with a short name, a flag with one, a value its setter checks, and
// two long names that start alike.
struct Command {
    std::string output, rate;
    bool quiet = false;
    std::vector<OptionRow> table{
        {"output", 'o', "FILE", "the file to write", [this](const std::string& v) { return output = v, std::string(); }},
        {"quiet", 'q', nullptr, "print nothing but errors", [this](const std::string&) { return quiet = true, std::string(); }},
        {"rate", 0, "HZ", "the rate\nin Hz",
         [this](const std::string& v) { return v == "bad" ? "--rate needs a number, not 'bad'" : (rate = v, std::string()); }},
        {"frequency", 0, "VALUE", "", {}},
        {"frequency-unit", 0, "UNIT", "", {}},
    };
};

TEST(OptionTable, WordsAreReadAsGetoptLongReadsThem)
{
    const struct {
        const char* name;
        std::vector<std::string> words;
        std::string output, rate;
        bool quiet;
        std::vector<std::string> operands;
        std::string error;  // the one line; "" for none
    } rows[] = {
        {"--opt value", {"--output", "x.sr"}, "x.sr", "", false, {}, ""},
        {"--opt=value", {"--output=x.sr"}, "x.sr", "", false, {}, ""},
        {"an empty value", {"--output="}, "", "", false, {}, ""},
        {"short with a value", {"-o", "x.sr"}, "x.sr", "", false, {}, ""},
        {"short with the value joined", {"-ox.sr"}, "x.sr", "", false, {}, ""},
        {"shorts in one word", {"-qo", "x.sr"}, "x.sr", "", true, {}, ""},
        {"operands keep their order among options", {"a", "-q", "b", "--rate", "5"}, "", "5", true, {"a", "b"}, ""},
        {"a lone dash is an operand", {"-", "-q"}, "", "", true, {"-"}, ""},
        {"-- ends the options", {"-q", "--", "-o", "--rate"}, "", "", true, {"-o", "--rate"}, ""},
        {"a value may start with a dash", {"-o", "-q"}, "-q", "", false, {}, ""},
        {"unknown long option", {"--fast=1", "a"}, "", "", false, {"a"}, "unknown option '--fast'"},
        {"unknown short option", {"-x"}, "", "", false, {}, "unknown option '-x'"},
        {"unknown short option in a cluster", {"-qZ"}, "", "", true, {}, "unknown option '-Z'"},
        {"a long name is never abbreviated", {"--out", "x.sr"}, "", "", false, {"x.sr"}, "unknown option '--out'"},
        {"nor an ambiguous one", {"--freq", "1"}, "", "", false, {"1"}, "unknown option '--freq'"},
        {"missing value, long", {"--output"}, "", "", false, {}, "--output needs a value"},
        {"missing value, short", {"-q", "-o"}, "", "", true, {}, "-o needs a value"},
        {"a flag with a value", {"--quiet=yes"}, "", "", false, {}, "--quiet takes no value"},
        {"the setter refuses", {"--rate", "bad"}, "", "", false, {}, "--rate needs a number, not 'bad'"},
        {"the first refusal is kept, reading goes on", {"--fast", "--rate=bad", "-q"}, "", "", true, {}, "unknown option '--fast'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Command c;
        const OptionWords words = ReadOptionWords(c.table, row.words);
        EXPECT_EQ(c.output, row.output);
        EXPECT_EQ(c.rate, row.rate);
        EXPECT_EQ(c.quiet, row.quiet);
        EXPECT_EQ(words.operands, row.operands);
        EXPECT_EQ(OptionErrorText(words.error), row.error);
        EXPECT_EQ(words.Ok(), row.error.empty());
    }
}

// The refusal names the word as typed, so that a front end can echo it whole.
TEST(OptionTable, TheRefusalKeepsTheWordAsTyped)
{
    Command c;
    const OptionWords words = ReadOptionWords(c.table, {"a", "-platform"});
    EXPECT_EQ(words.error.kind, OptionError::Kind::Unknown);
    EXPECT_EQ(words.error.word, "-platform");
    EXPECT_EQ(words.error.name, "-p");
}

// A command that reads its own options: what follows its name is left unread.
TEST(OptionTable, ReadingStopsAfterTheOperandThatSaysSo)
{
    Command c;
    OptionReading reading;
    reading.stopAfter = [](const std::string& word) { return word == "decode"; };
    const OptionWords words = ReadOptionWords(c.table, {"-q", "decode", "-P", "uart", "-o", "x"}, reading);
    EXPECT_TRUE(c.quiet);
    EXPECT_EQ(c.output, "");
    EXPECT_EQ(words.operands, std::vector<std::string>{"decode"});
    EXPECT_EQ(words.rest, (std::vector<std::string>{"-P", "uart", "-o", "x"}));
    EXPECT_TRUE(words.Ok());
    // Read again from the start: getopt_long's place does not carry over.
    EXPECT_EQ(ReadOptionWords(c.table, {"-o", "y"}).given.size(), 1u);
    EXPECT_EQ(c.output, "y");
}

TEST(OptionTable, HelpIsWrittenFromTheSameRows)
{
    Command c;
    EXPECT_EQ(OptionHelp(c.table, 22),
              "  -o, --output FILE   the file to write\n"
              "  -q, --quiet         print nothing but errors\n"
              "  --rate HZ           the rate\n"
              "                      in Hz\n");
    // An option longer than the column gets two spaces before its help, or its help goes below
    // it when the line would be longer than 100 characters.
    EXPECT_EQ(OptionHelp(std::span(c.table).first(1), 8), "  -o, --output FILE  the file to write\n");
    const std::string value(80, 'V');
    const OptionRow wide[] = {{"protocol-decoders", 'P', value.c_str(), "the decoders", {}}};
    EXPECT_EQ(OptionHelp(wide, 8), "  -P, --protocol-decoders " + value + "\n        the decoders\n");
}

}  // namespace

// The channel names a file can hold, at the edges of each rule and in each format.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ChannelNameRules.h"

namespace {

// Each test over ALL must hold for all four formats, so every format must give the same defaults
// and report the same first problem.
constexpr CaptureFormat ALL[] = {CaptureFormat::SigrokSession, CaptureFormat::Vcd, CaptureFormat::Csv,
                                 CaptureFormat::Raw};

TEST(ChannelNameRules, EachRuleAtItsEdge)
{
    using P = std::optional<NameProblem>;
    // The rows below call this "256 bytes" and one byte more TooLong, so they expect
    // MAX_CHANNEL_NAME_BYTES to be 256.
    const std::string longest(MAX_CHANNEL_NAME_BYTES, 'n');
    // Three bytes a character: 85 of them fit, 86 do not.
    std::string wide;
    for (int i = 0; i < 86; ++i)
        wide += "通";
    // One expected result for each format that has its own rules; an empty optional means the name
    // is accepted.
    const struct Row {
        const char* what;
        std::string name;
        P session, vcd, csv;
    } rows[] = {
        {"256 bytes", longest, {}, {}, {}},
        {"257 bytes", longest + "n", NameProblem::TooLong, NameProblem::TooLong, NameProblem::TooLong},
        {"255 bytes of CJK", wide.substr(0, 255), {}, {}, {}},
        {"258 bytes of CJK", wide, NameProblem::TooLong, NameProblem::TooLong, NameProblem::TooLong},
        {"a character cut in half", wide.substr(0, 4), NameProblem::NotUtf8, NameProblem::NotUtf8, NameProblem::NotUtf8},
        {"a tab", "a\tb", NameProblem::ControlCharacter, NameProblem::ControlCharacter, NameProblem::ControlCharacter},
        {"an escape", "\x1b[31m", NameProblem::ControlCharacter, NameProblem::ControlCharacter,
         NameProblem::ControlCharacter},
        {"DEL", "a\x7f", NameProblem::ControlCharacter, NameProblem::ControlCharacter, NameProblem::ControlCharacter},
        {"a space and punctuation", "CS# (低)", {}, {}, {}},
        {"$end", "x$endy", {}, NameProblem::HoldsVcdEnd, {}},
        {"$en alone", "x$en", {}, {}, {}},
        {"a comma", "a,b", {}, {}, NameProblem::HoldsCsvSeparator},
        {"a semicolon", "a;b", {}, {}, NameProblem::HoldsCsvSeparator},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ChannelNameProblem(r.name, CaptureFormat::SigrokSession), r.session);
        EXPECT_EQ(ChannelNameProblem(r.name, CaptureFormat::Vcd), r.vcd);
        EXPECT_EQ(ChannelNameProblem(r.name, CaptureFormat::Csv), r.csv);
        // Raw is checked against the session column, so it must refuse exactly what a session
        // refuses, with no $end or separator rule.
        EXPECT_EQ(ChannelNameProblem(r.name, CaptureFormat::Raw), r.session);
    }
}

// The first name a file cannot hold is named, by channel; empty names are the defaults.
TEST(ChannelNameRules, NamesForFileNamesTheFirstBadChannel)
{
    for (const CaptureFormat format : ALL) {
        // The empty first name is replaced by D1, its 1-based index. The 256-byte name is at the
        // limit and is kept.
        const FileChannelNameList ok = NamesForFile(std::vector<std::string>{"", "CLK", std::string(256, 'x')}, format);
        EXPECT_EQ(ok.names, (std::vector<std::string>{"D1", "CLK", std::string(256, 'x')}));
        EXPECT_TRUE(ok.error.empty()) << ok.error;
        EXPECT_EQ(ok.badChannel, -1);

        // Both the 257-byte name at index 1 and the line break at index 2 are bad. Only index 1 is
        // reported, and the message calls it D2.
        const FileChannelNameList bad =
            NamesForFile(std::vector<std::string>{"CLK", std::string(257, 'x'), "a\nb"}, format);
        EXPECT_EQ(bad.badChannel, 1);
        EXPECT_EQ(bad.problem, NameProblem::TooLong);
        EXPECT_EQ(bad.error, "channel D2's name is longer than 256 bytes");
    }
}

}  // namespace

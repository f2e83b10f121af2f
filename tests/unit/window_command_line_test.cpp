// The window program's arguments: which start the window, and with which file to open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

// Arguments as typed reach the terminal without control sequences: an ESC, a CR and a BEL
// become visible escapes in each refusal that echoes them.
TEST(WindowCommandLine, RefusalsNeverEchoControlSequences)
{
    // The typed argument holds an ESC, a CR and a BEL; the expected echo writes each as a visible
    // hex escape.
    const std::string evil = "x\x1b[31mred\rover\x07";
    const std::string shown = "x\\x1b[31mred\\x0dover\\x07";
    const std::vector<std::vector<std::string>> rows = {
        {evil + ".txt"}, {"a.sr", evil}, {"-" + evil}, {"--help", evil}, {"--", evil},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args.back());
        const CommandLineAnswer a = ReadCommandLine(args);
        EXPECT_EQ(a.exitCode, 1);
        EXPECT_NE(a.err.find(shown), std::string::npos) << a.err;
        // None of the raw control bytes may remain anywhere in the error text.
        for (const char c : {'\x1b', '\r', '\x07'})
            EXPECT_EQ(a.err.find(c), std::string::npos) << a.err;
    }
}

TEST(WindowCommandLine, OneCaptureFileIsOpenedAtStart)
{
    // The exit code is 0 exactly when the window starts and 1 otherwise.
    const struct {
        std::vector<std::string> args;
        bool startWindow;
        std::string fileToOpen;
        std::string err;  // a part of the one line; "" for none
    } rows[] = {
        {{}, true, "", ""},
        {{"capture.sr"}, true, "capture.sr", ""},
        {{"/home/u/bus dump.vcd"}, true, "/home/u/bus dump.vcd", ""},
        {{"CAPTURE.SR"}, true, "CAPTURE.SR", ""},
        {{"--", "-odd.sr"}, true, "-odd.sr", ""},
        {{"a.sr", "b.sr"}, false, "", "one capture file at a time ('b.sr' is a second one)"},
        {{"notes.txt"}, false, "", "cannot open 'notes.txt': a capture file is a sigrok session (.sr) or a VCD (.vcd)"},
        {{".sr"}, false, "", "cannot open '.sr'"},
        {{"-odd.sr"}, false, "", "unknown argument '-odd.sr'"},
        {{"--help", "a.sr"}, false, "", "--help takes no further arguments"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.empty() ? "(none)" : row.args.front());
        const CommandLineAnswer a = ReadCommandLine(row.args);
        EXPECT_EQ(a.startWindow, row.startWindow);
        EXPECT_EQ(a.fileToOpen, row.fileToOpen);
        EXPECT_EQ(a.exitCode, row.startWindow ? 0 : 1);
        if (row.err.empty()) {
            EXPECT_EQ(a.err, "");
        } else {
            EXPECT_NE(a.err.find(row.err), std::string::npos) << a.err;
        }
    }
}

TEST(WindowCommandLine, HelpSaysWhatIsKeptAndWhere)
{
    const CommandLineAnswer a = ReadCommandLine({"--help"});
    EXPECT_FALSE(a.startWindow);
    for (const char* part : {"FILE.sr | FILE.vcd", "$XDG_DATA_HOME/tavrel/captures/", "~/.config/tavrel/",
                             "tavrel.conf", "decoder.conf"})
        EXPECT_NE(a.out.find(part), std::string::npos) << part;
    // The help text lists the data and configuration places and never says there is no
    // configuration.
    EXPECT_EQ(a.out.find("no configuration"), std::string::npos);
}

}  // namespace

// tavrel-cli's commands against the emulated analyzer on the in-process bus, and its parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/SamplingArgument.h"
#include "tests/support/AnalyzerOnBus.h"

namespace {

// The window's entry and the command line accept and refuse the same settings.
TEST(CliSamplingArgument, SameArithmeticAndMessagesAsTheWindow)
{
    const struct {
        SamplingMode mode;
        const char* text;
        const char* message;  // nullptr: accepted
        double periodUs;
        TimeBase timeBase;
    } rows[] = {
        {SamplingMode::Period, "0.66", nullptr, 0.66, {1, 3}},
        {SamplingMode::Period, "0.66us", nullptr, 0.66, {1, 3}},
        {SamplingMode::Period, "43.52ms", nullptr, 43520, {7, 255}},
        {SamplingMode::Period, "43.53ms", MSG_OUT_OF_RANGE, 0, {}},
        {SamplingMode::Period, "0.1us", MSG_OUT_OF_RANGE, 0, {}},
        {SamplingMode::Period, "abc", MSG_NOT_A_NUMBER, 0, {}},
        {SamplingMode::Period, "1.5MHz", MSG_NOT_A_NUMBER, 0, {}},
        {SamplingMode::Period, "", MSG_NOT_A_NUMBER, 0, {}},
        {SamplingMode::Frequency, "1kHz", nullptr, 1000, {3, 187}},
        {SamplingMode::Frequency, "6.25MHz", nullptr, 0.16, {1, 0}},
        {SamplingMode::Frequency, "6250", nullptr, 0.16, {1, 0}},
        {SamplingMode::Frequency, "0.025khz", nullptr, 40000, {7, 234}},
        {SamplingMode::Frequency, "6.26MHz", MSG_OUT_OF_RANGE, 0, {}},
        {SamplingMode::Frequency, "0", MSG_OUT_OF_RANGE, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const SamplingArgument a = ParseSamplingArgument(row.mode, row.text);
        EXPECT_EQ(a.ok, row.message == nullptr);
        if (row.message == nullptr) {
            EXPECT_DOUBLE_EQ(a.periodUs, row.periodUs);
            EXPECT_EQ(a.timeBase, row.timeBase);
        } else {
            EXPECT_EQ(a.message, row.message);
            EXPECT_NE(a.explanation.find(row.text), std::string::npos);
            EXPECT_EQ(a.explanation.find('\n'), std::string::npos);
        }
    }
}

TEST(CliFailedChunks, RunsOfTheSameKindAreJoined)
{
    const std::vector<ChunkFailure> failures{{5, 0, 200, -EPIPE},   {7, 0, 200, -ETIMEDOUT}, {8, 0, 200, -ETIMEDOUT},
                                             {9, 0, 200, -ETIMEDOUT}, {12, 57, 200, 0},      {13, 0, 200, 0},
                                             {14, 0, 200, 0},        {163, 0, 168, 0}};
    EXPECT_EQ(DescribeFailedChunks(failures),
              "5 (stall), 7-9 (timeout), 12 (57 of 200 bytes), 13-14 (nothing arrived), 163 (nothing arrived)");
}

struct CliRun : AnalyzerOnBus {
    std::ostringstream out, err;
    CliEnvironment env{usb, clock, out, err, false, nullptr};
    int Run(const std::vector<std::string>& args) { return RunCli(args, env); }
};

TEST(Cli, ExitCodesAndMessages)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exit;
        const char* err;  // a part of the one line on stderr; "" for none
        const char* out;
        bool accessible = true;
        bool openFails = false;
    } rows[] = {
        {"no command", {}, 1, "no command given", ""},
        {"unknown command", {"frobnicate"}, 1, "unknown command 'frobnicate'", ""},
        {"unknown option", {"status", "--fast"}, 1, "unknown option '--fast'", ""},
        {"both settings", {"capture", "--period", "1us", "--frequency", "1MHz", "-o", "x.sr"}, 1,
         "either --period or --frequency", ""},
        {"no output", {"capture", "--period", "1us"}, 1, "needs -o FILE", ""},
        {"bad timeout", {"capture", "--period", "1us", "--timeout", "soon", "-o", "x.sr"}, 1, "--timeout needs", ""},
        {"too many names", {"capture", "--period", "1us", "-o", "x.sr", "--channel-names", "a,b,c,d,e,f,g,h,i"}, 1,
         "at most 8 names", ""},
        {"name the file cannot hold", {"capture", "--period", "1us", "-o", "x.vcd", "--channel-names", "a,$end"}, 1,
         "channel D2's name holds \"$end\"", ""},
        {"status", {"status"}, 0, "", "idle\n"},
        {"status, quiet", {"--quiet", "status"}, 0, "", ""},
        {"no permission", {"status"}, 2,
         "no permission to open the analyzer at /dev/bus/usb/001/002: install the udev rule 60-tavrel-logic-analyzer.rules",
         "", false, true},
        {"version", {"--version"}, 0, "", "tavrel-cli 0.1\n"},
        {"decode goes to its command", {"decode", "x.sr", "--quiet"}, 1, "tavrel-cli decode: unknown option '--quiet'", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CliRun run;
        run.usb.SetNodeAccessible(run.device, row.accessible);
        run.usb.SetOpenFails(run.device, row.openFails);
        EXPECT_EQ(run.Run(row.args), row.exit);
        const std::string err = run.err.str();
        if (*row.err == '\0') {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(row.err), std::string::npos) << err;
            // (The decode command adds its own usage.)
            if (std::string(row.name) != "decode goes to its command") {
                EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            }
        }
        if (std::string(row.name) != "decode goes to its command") {
            EXPECT_EQ(run.out.str(), row.out);
        }
        // A refused command line sends nothing.
        if (row.exit == 1) {
            EXPECT_TRUE(run.analyzer.Requests().empty());
        }
    }
}

TEST(Cli, HelpListsTheExitCodes)
{
    CliRun run;
    EXPECT_EQ(run.Run({"--help"}), 0);
    for (const char* code : {"  0  done", "  1  bad usage", "  2  no analyzer", "  3  the analyzer did not answer",
                             "  4  the capture is incomplete"})
        EXPECT_NE(run.out.str().find(code), std::string::npos) << code;
}

}  // namespace

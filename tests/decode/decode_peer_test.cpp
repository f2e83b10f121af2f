// The annotations of the decode core and of `tavrel-cli decode` against those of sigrok-cli on
// the same captures of the emulated analyzer, sample for sample and text for text.
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "DecodeCommand.h"
#include "AnnotationFilter.h"
#include "DecodeRun.h"
#include "DecoderStack.h"
#include "CaptureFiles.h"
#include "tests/decode/DecodeTestSupport.h"

namespace {

struct PeerCase {
    const char* name;
    std::string ours;    // -P with the capture's channel names
    std::string sigrok;  // the same with sigrok-cli's names of a raw file's channels ("0".."7")
    std::string shown;   // -A, empty for all
};

const PeerCase CASES[] = {
    {"uart", "uart:rx=D3:baudrate=115200", "uart:rx=2:baudrate=115200", ""},
    {"uart data and packets", "uart:rx=D3:baudrate=115200", "uart:rx=2:baudrate=115200", "uart=rx-data:rx-packets"},
    {"spi", "spi:clk=D5:cs=D6:mosi=D7", "spi:clk=4:cs=5:mosi=6", ""},
    {"spi lsb first", "spi:clk=D5:cs=D6:mosi=D7:bitorder=lsb-first", "spi:clk=4:cs=5:mosi=6:bitorder=lsb-first",
     "spi=mosi-data"},
    {"i2c", "i2c:scl=D5:sda=D7", "i2c:scl=4:sda=6", ""},
    {"i2c with eeprom24xx on top", "i2c:scl=D5:sda=D7,eeprom24xx", "i2c:scl=4:sda=6,eeprom24xx", ""},
};

// 0.66 us (the program's start value) and 2 us.
const std::pair<std::uint8_t, std::uint8_t> TIME_BASES[] = {{1, 3}, {1, 11}};

using Line = std::tuple<std::uint64_t, std::uint64_t, std::string, std::string>;

// "12-34 uart-1: text" lines of sigrok-cli with --protocol-decoder-samplenum.
std::vector<Line> ParseLines(const std::string& text)
{
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ');
        const std::size_t colon = line.find(": ", space);
        if (dash == std::string::npos || space == std::string::npos || colon == std::string::npos) {
            ADD_FAILURE() << "not an annotation line: " << line;
            continue;
        }
        lines.emplace_back(std::stoull(line.substr(0, dash)), std::stoull(line.substr(dash + 1, space - dash - 1)),
                           line.substr(space + 1, colon - space - 1), line.substr(colon + 2));
    }
    return lines;
}

std::string SigrokCli(const std::string& input, const PeerCase& c)
{
    const std::string command = "sigrok-cli " + input + " -P " + c.sigrok +
                                (c.shown.empty() ? "" : " -A " + c.shown) + " --protocol-decoder-samplenum 2>&1";
    const CommandOutput run = RunShell(command);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
    return run.out;
}

std::vector<std::string> CommandWords(const std::string& file, const PeerCase& c)
{
    std::vector<std::string> words = {file, "-P", c.ours, "--protocol-decoder-samplenum"};
    if (c.shown.size())
        words.insert(words.end(), {"-A", c.shown});
    return words;
}

TEST(DecodePeer, CoreAndCommandGiveSigrokCliAnnotationsOnRawCaptures)
{
    for (const auto& [code, count] : TIME_BASES) {
        const Capture capture = EmulatedCapture(code, count);
        const std::string file = WriteRaw(capture, "emulated-" + std::to_string(count) + ".bin");
        const std::uint64_t rate = DecodeSampleRate(capture);
        for (const PeerCase& c : CASES) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
            const std::string expected = SigrokCli(SigrokRawInput(file, rate), c);
            const std::vector<Line> expectedLines = ParseLines(expected);
            ASSERT_GT(expectedLines.size(), 3u) << "nothing to compare";

            const ParsedStack stack = ParseDecoderStack(c.ours, capture.channelNames);
            ASSERT_EQ(stack.error, "");
            const ParsedFilter filter = ParseAnnotationFilter(c.shown);
            ASSERT_EQ(filter.error, "");
            const DecodeResult result = RunDecoders(capture, stack.stack);
            ASSERT_TRUE(result.Ok()) << result.error;
            std::vector<Line> core;
            for (const Annotation& a : result.annotations)
                if (filter.filter.Shows(a))
                    core.emplace_back(a.start, a.end, a.instance, a.texts.at(0));
            EXPECT_EQ(core, expectedLines);

            std::ostringstream out, err;
            std::vector<std::string> words = CommandWords(file, c);
            words.insert(words.end(), {"--samplerate", std::to_string(rate)});
            EXPECT_EQ(RunDecodeCommand(words, out, err), 0) << err.str();
            EXPECT_EQ(out.str(), expected);
            EXPECT_EQ(err.str(), "");
        }
    }
}

// The same through a sigrok session file, once the .sr writer is there.
TEST(DecodePeer, CommandGivesSigrokCliAnnotationsOnSessionFiles)
{
    const Capture capture = EmulatedCapture(1, 3);
    const std::string file = (TempFolder() / "emulated.sr").string();
    const SaveResult saved = SaveCapture(capture, file, CaptureFormat::SigrokSession);
    if (!saved.Ok())
        GTEST_SKIP() << "no .sr writer in this build: " << saved.error;
    for (const PeerCase& c : CASES) {
        SCOPED_TRACE(c.name);
        // In a session file the channels carry the capture's names.
        PeerCase named = c;
        named.sigrok = c.ours;
        const std::string expected = SigrokCli("-i '" + file + "'", named);
        ASSERT_GT(ParseLines(expected).size(), 3u);
        std::ostringstream out, err;
        EXPECT_EQ(RunDecodeCommand(CommandWords(file, c), out, err), 0) << err.str();
        EXPECT_EQ(out.str(), expected);
    }
}

// What the emulated analyzer puts on its buses, read back by the decoders.
TEST(DecodePeer, EmulatedBusesCarryTheirKnownData)
{
    struct Row { const char* stack; int annotationClass; std::vector<std::string> texts; };
    const Row rows[] = {
        {"uart:rx=D3:baudrate=115200", 0, {"54", "61", "76", "72", "65", "6C"}},  // "Tavrel"
        {"spi:clk=D5:cs=D6:mosi=D7", 1, {"9F", "5A", "A5", "3C"}},
        {"i2c:scl=D5:sda=D7", 7, {"Write", "Address write: 50"}},  // the R/W bit, then the address
        {"i2c:scl=D5:sda=D7", 9, {"Data write: 10", "Data write: 54", "Data write: 61"}},
    };
    const Capture capture = EmulatedCapture(1, 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stack);
        const DecodeResult result = RunDecoders(capture, ParseDecoderStack(row.stack, capture.channelNames).stack);
        ASSERT_TRUE(result.Ok()) << result.error;
        std::vector<std::string> texts;
        for (const Annotation& a : result.annotations)
            if (a.annotationClass == row.annotationClass && texts.size() < row.texts.size())
                texts.push_back(a.texts.at(0));
        EXPECT_EQ(texts, row.texts);
    }
}

}  // namespace

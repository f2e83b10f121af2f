// The annotations of the decode core and of `tavrel-cli decode` against those of sigrok-cli on
// the same captures of the emulated analyzer, sample for sample and text for text.
#include <gtest/gtest.h>

#include <optional>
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
        const LogicData capture = EmulatedCapture(code, count);
        const std::string file = WriteRaw(capture, "emulated-" + std::to_string(count) + ".bin");
        const std::uint64_t rate = LayoutOf(capture).rateHz;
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
    const LogicData capture = EmulatedCapture(1, 3);
    const std::string file = (TempFolder() / "emulated.sr").string();
    const SaveResult saved = SaveLogicData(capture, file, CaptureFormat::SigrokSession);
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
    const LogicData capture = EmulatedCapture(1, 3);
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

// A line of the data, as set levels of one channel of a unit.
void SetLevel(LogicData& data, std::uint64_t sample, int channel, bool high)
{
    std::uint8_t& byte = data.units[sample * data.unitSize + static_cast<std::size_t>(channel) / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (channel % 8));
    byte = high ? (byte | bit) : (byte & ~bit);
}

// Data of `samples` samples and `channels` channels, all high (the idle level of UART and SPI).
LogicData IdleData(int channels, std::uint64_t samples, std::optional<double> periodUs)
{
    LogicData data;
    data.unitSize = UnitSizeFor(channels);
    data.channelNames = DefaultChannelNameList(channels);
    data.units.assign(samples * data.unitSize, 0xFF);
    if (periodUs)
        data.sampling = SamplingSetting{*periodUs, std::nullopt};
    return data;
}

// UART frames (8N1) of `text` on one channel, one every `gap` samples from `from` on.
void PutUart(LogicData& data, int channel, std::uint64_t from, std::uint64_t bitSamples, std::uint64_t gap,
             const std::string& text)
{
    std::uint64_t at = from;
    for (const char c : text) {
        for (int bit = 0; bit < 10; ++bit) {
            const bool level = bit == 0 ? false : bit == 9 ? true : ((static_cast<unsigned char>(c) >> (bit - 1)) & 1);
            for (std::uint64_t k = 0; k < bitSamples; ++k)
                SetLevel(data, at + bit * bitSamples + k, channel, level);
        }
        at += gap;
    }
}

// SPI mode 0, MSB first: chip select low over each byte, data set while the clock is low.
void PutSpi(LogicData& data, int clk, int mosi, int cs, std::uint64_t from, const std::string& bytes)
{
    std::uint64_t at = from;
    for (const char c : bytes) {
        for (std::uint64_t k = 0; k < 40; ++k)
            SetLevel(data, at + k, clk, false);
        for (std::uint64_t k = 0; k < 40; ++k)
            SetLevel(data, at + k, cs, false);
        for (int bit = 0; bit < 8; ++bit) {
            const bool level = (static_cast<unsigned char>(c) >> (7 - bit)) & 1;
            for (std::uint64_t k = 0; k < 4; ++k)
                SetLevel(data, at + 4 + bit * 4 + k, mosi, level);
            SetLevel(data, at + 6 + bit * 4, clk, true);
            SetLevel(data, at + 7 + bit * 4, clk, true);
        }
        at += 100;
    }
}

// Files longer and wider than the window's view, decoded whole: what lies past sample 32768 and
// on channels past the eighth is decoded as sigrok-cli decodes it, and a file without a rate is
// decoded with none, as sigrok-cli does.
TEST(DecodePeer, CommandDecodesWholeLongAndWideSessionsAsSigrokCli)
{
    std::string text;
    for (int line = 0; text.size() < 600; ++line)
        text += "line " + std::to_string(line) + ": the quick brown fox\n";

    // 16 channels over 2.6 million samples: two chunks of the session file; the text starts past
    // the window's view and runs to the end.
    LogicData uart = IdleData(16, 2'600'000, 1.0);
    uart.channelNames[11] = "RX";
    PutUart(uart, 11, 40'000, 8, 4'000, text);
    // 64 channels and no rate: SPI on the last ones.
    LogicData spi = IdleData(64, 120'000, std::nullopt);
    spi.channelNames[60] = "SCK";
    spi.channelNames[61] = "MOSI";
    spi.channelNames[62] = "CS#";
    PutSpi(spi, 60, 61, 62, 50'000, text.substr(0, 500));

    struct Row {
        const char* name;
        const LogicData& data;
        std::string stack;
        std::string shown;
        std::size_t lastSampleAtLeast;
    };
    const Row rows[] = {
        {"uart on D12 of 16, 2.6 M samples", uart, "uart:rx=RX:baudrate=125000", "uart=rx-data", 2'000'000},
        {"spi on channels 61-63 of 64, no rate", spi, "spi:clk=SCK:mosi=MOSI:cs=CS#", "spi=mosi-data", 90'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = (TempFolder() / (std::string(row.name).substr(0, 3) + "-long.sr")).string();
        ASSERT_TRUE(SaveLogicData(row.data, file, CaptureFormat::SigrokSession).Ok());
        const PeerCase c{row.name, row.stack, row.stack, row.shown};
        const std::string expected = SigrokCli("-i '" + file + "'", c);
        const std::vector<Line> lines = ParseLines(expected);
        ASSERT_GT(lines.size(), 100u);
        EXPECT_GE(std::get<0>(lines.back()), row.lastSampleAtLeast) << "the text does not reach the end";

        std::ostringstream out, err;
        EXPECT_EQ(RunDecodeCommand(CommandWords(file, c), out, err), 0) << err.str();
        EXPECT_EQ(out.str(), expected);
        EXPECT_EQ(err.str(), "");
    }
}

// MCS-48 program fetches on 16 channels, a unit of two bytes: ALE, /PSEN and the address lines
// A8..A12 in the first byte, the data bus D0..D7 in the second. A fetch drives the address with
// ALE high, latches it at ALE's falling edge, and reads the byte at /PSEN's rising edge. Bursts of
// fetches lie apart, one across the edge of the session's first entry (4 MiB, 2097152 units).
TEST(DecodePeer, CommandAndCoreDecodeWideMcs48SessionsAsSigrokCli)
{
    if (RunShell("command -v sigrok-cli >/dev/null").status != 0)
        GTEST_SKIP() << "no sigrok-cli to compare with";
    constexpr int ALE = 0, PSEN = 1, A8 = 2, NOISE = 7, D0 = 8;
    constexpr std::uint64_t SAMPLES = 2'200'000;
    LogicData data = IdleData(16, SAMPLES, 0.5);
    data.channelNames = {"ALE", "PSEN", "A8", "A9", "A10", "A11", "A12", "NC",
                         "D0",  "D1",   "D2", "D3", "D4",  "D5",  "D6",  "D7"};
    const auto put = [&](std::uint64_t from, std::uint64_t to, unsigned value) {
        for (std::uint64_t i = from; i < to; ++i) {
            // The unmapped channel toggles on its own: it must change nothing.
            const unsigned noisy = (value & ~(1u << NOISE)) | (((i / 3) & 1) << NOISE);
            data.units[2 * i] = static_cast<std::uint8_t>(noisy);
            data.units[2 * i + 1] = static_cast<std::uint8_t>(noisy >> 8);
        }
    };
    put(0, SAMPLES, 1u << PSEN);
    unsigned fetch = 0;
    for (const std::uint64_t burst : {1'000ull, 700'000ull, 2'097'152ull - 1'300, 2'150'000ull})
        for (int n = 0; n < 200; ++n, ++fetch) {
            const std::uint64_t t = burst + 13ull * static_cast<unsigned>(n);
            const unsigned address = (0x123 + 7 * fetch) & 0x1FFF, byte = (fetch * 37 + 5) & 0xFF;
            const unsigned high = ((address >> 8) & 0x1F) << A8;
            const unsigned latch = 1u << ALE | 1u << PSEN | high | (address & 0xFF) << D0;
            put(t, t + 4, latch);
            put(t + 4, t + 6, latch & ~(1u << ALE));
            put(t + 6, t + 10, high | byte << D0);
            put(t + 10, t + 13, 1u << PSEN | high | byte << D0);
        }
    const std::string file = (TempFolder() / "mcs48.sr").string();
    ASSERT_TRUE(SaveLogicData(data, file, CaptureFormat::SigrokSession).Ok());

    std::string stack = "mcs48:ale=ALE:psen=PSEN";
    for (int bit = 0; bit < 8; ++bit)
        stack += ":d" + std::to_string(bit) + "=D" + std::to_string(bit);
    for (int line = 8; line <= 12; ++line)
        stack += ":a" + std::to_string(line) + "=A" + std::to_string(line);
    const PeerCase c{"mcs48", stack, stack, ""};
    const std::string expected = SigrokCli("-i '" + file + "'", c);
    const std::vector<Line> lines = ParseLines(expected);
    ASSERT_EQ(lines.size(), 800u);
    EXPECT_EQ(std::get<3>(lines.front()), "0123:05");
    EXPECT_EQ(std::get<0>(lines[500]), 2'097'152u - 1'300 + 13 * 100 + 4) << "a fetch past the first entry";

    std::ostringstream out, err;
    EXPECT_EQ(RunDecodeCommand(CommandWords(file, c), out, err), 0) << err.str();
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(err.str(), "");

    // As the windows run it: the data held, fed in the decoder process's small chunks.
    const ParsedStack parsed = ParseDecoderStack(stack, data.channelNames);
    ASSERT_EQ(parsed.error, "");
    const DecodeResult result = RunDecoders(data, parsed.stack);
    ASSERT_TRUE(result.Ok()) << result.error;
    std::vector<Line> core;
    for (const Annotation& a : result.annotations)
        core.emplace_back(a.start, a.end, a.instance, a.texts.at(0));
    EXPECT_EQ(core, lines);
}

}  // namespace

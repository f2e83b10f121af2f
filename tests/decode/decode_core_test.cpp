// The decode core and command: the catalog of decoders, channel maps, and the errors of decoders
// and of their set-up, each one clear message after which decoding goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CaptureFiles.h"
#include "DecodeCommand.h"
#include "ChannelMap.h"
#include "DecodeProtocol.h"
#include "DecodeRun.h"
#include "DecoderCatalog.h"
#include "DecoderStack.h"
#include "tests/decode/DecodeTestSupport.h"

namespace {

const LogicData& Emulated()
{
    static const LogicData capture = EmulatedCapture(1, 3);
    return capture;
}

const DecoderSetup UART{"uart", {{"baudrate", "115200"}}, {{"rx", 2}}};

int Count(const DecodeResult& r) { return static_cast<int>(r.annotations.size()); }

TEST(DecoderCatalog, DescribesChannelsOptionsAndRows)
{
    const std::vector<DecoderInfo>& all = InstalledDecoders();
    ASSERT_GT(all.size(), 50u);
    EXPECT_TRUE(std::ranges::is_sorted(all, {}, &DecoderInfo::id));

    const DecoderInfo* i2c = FindDecoder("i2c").info;
    ASSERT_TRUE(i2c);
    ASSERT_EQ(i2c->channels.size(), 2u);
    EXPECT_EQ(i2c->channels[0].id, "scl");
    EXPECT_TRUE(i2c->channels[0].required);
    EXPECT_TRUE(i2c->ReadsSamples());

    const DecoderInfo* uart = FindDecoder("uart").info;
    ASSERT_TRUE(uart);
    EXPECT_FALSE(uart->channels[0].required);
    const auto option = [&](const std::string& id) {
        return *std::ranges::find(uart->options, id, &DecoderOption::id);
    };
    EXPECT_EQ(option("baudrate").type, OptionType::Integer);
    EXPECT_EQ(option("baudrate").defaultValue, "115200");
    EXPECT_EQ(option("parity").type, OptionType::String);
    EXPECT_EQ(option("parity").defaultValue, "none");
    const std::vector<std::string> parities = option("parity").values;
    EXPECT_NE(std::ranges::find(parities, "even"), parities.end());
    EXPECT_EQ(uart->rows[uart->RowOfClass(0)].id, "rx-data");  // class rx-data

    const FoundDecoder missing = FindDecoder("no_such_decoder");
    EXPECT_EQ(missing.info, nullptr);
    EXPECT_NE(missing.error.find("'no_such_decoder' is not installed"), std::string::npos) << missing.error;
}

TEST(ChannelMap, MapsCaptureChannelsByNameIgnoringCase)
{
    ChannelNames names = DefaultChannelNames();
    names[2] = "SCL";
    names[6] = "sda";
    names[4] = "Sda";
    // An exact name wins over one that differs in case.
    EXPECT_EQ(DefaultChannelMap(*FindDecoder("i2c").info, names), (std::map<std::string, int>{{"scl", 2}, {"sda", 6}}));
    names[6] = "SDA line";
    EXPECT_EQ(DefaultChannelMap(*FindDecoder("i2c").info, names), (std::map<std::string, int>{{"scl", 2}, {"sda", 4}}));
    EXPECT_EQ(ChannelIndexByName(names, "d8"), 7);
    EXPECT_EQ(ChannelIndexByName(names, "D9"), std::nullopt);
}

// A trailing '#' and a leading 'S' are ignored where that makes the match; a closer match wins,
// and one capture channel feeds one decoder channel.
TEST(ChannelMap, IgnoresATrailingHashAndALeadingSWhereThatMakesTheMatch)
{
    using Map = std::map<std::string, int>;
    struct Row { const char* decoder; std::vector<std::pair<int, std::string>> names; Map expected; };
    const Row rows[] = {
        {"spi", {{0, "CS#"}, {1, "SCLK"}, {2, "MOSI"}, {3, "miso"}}, {{"cs", 0}, {"clk", 1}, {"mosi", 2}, {"miso", 3}}},
        {"spi", {{0, "SCS#"}, {1, "sclk"}}, {{"cs", 0}, {"clk", 1}}},
        {"uart", {{2, "RX"}, {5, "tx#"}}, {{"rx", 2}, {"tx", 5}}},
        // "SCL" is i2c's own name; "SSDA" is sda without its 'S'.
        {"i2c", {{0, "SCL"}, {1, "SSDA"}}, {{"scl", 0}, {"sda", 1}}},
        // "sda" beats "SDA#"; "SCL#" still finds scl.
        {"i2c", {{0, "SDA#"}, {4, "sda"}, {6, "SCL#"}}, {{"sda", 4}, {"scl", 6}}},
        // Neither a 'S' nor a '#' elsewhere, nor a part of a name, makes a match.
        {"spi", {{0, "C#S"}, {1, "SC"}, {2, "CSX"}, {3, "DATA"}}, {}},
        {"uart", {{0, "D1"}, {1, "D2"}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.decoder + std::string(" ") + std::to_string(&row - rows));
        ChannelNames names = DefaultChannelNames();
        for (const auto& [index, name] : row.names)
            names[static_cast<std::size_t>(index)] = name;
        EXPECT_EQ(DefaultChannelMap(*FindDecoder(row.decoder).info, names), row.expected);
    }
}

// Where one capture channel's name fits two decoder channels, it feeds only the closer fit; the
// other decoder channel takes the next fitting capture channel, or none.
TEST(ChannelMap, OneCaptureChannelFeedsOneDecoderChannel)
{
    using Map = std::map<std::string, int>;
    DecoderInfo decoder;
    decoder.id = "twin";
    decoder.channels = {{"clk", "CLK", "", true}, {"sclk", "Clock", "", true}};
    struct Row { const char* name; std::vector<std::pair<int, std::string>> names; Map expected; };
    const Row rows[] = {
        // "SCLK" is sclk exactly and clk without its 'S'.
        {"closer fit wins", {{3, "SCLK"}}, {{"sclk", 3}}},
        {"the other takes the next", {{3, "SCLK"}, {5, "clk"}}, {{"sclk", 3}, {"clk", 5}}},
        // "clock" is sclk's name in another case, and nothing of clk.
        {"each its own", {{1, "CLK"}, {2, "clock"}}, {{"clk", 1}, {"sclk", 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChannelNames names = DefaultChannelNames();
        for (const auto& [index, name] : row.names)
            names[static_cast<std::size_t>(index)] = name;
        EXPECT_EQ(DefaultChannelMap(decoder, names), row.expected);
    }
}

// A command line that maps no channel: names first, then the rest by their order, as sigrok-cli
// assigns channels, where the capture channel at a decoder channel's place is still free.
TEST(ChannelMap, CommandLineMapsByNameThenByOrder)
{
    using Map = std::map<std::string, int>;
    DecoderInfo bus;
    bus.id = "bus";
    bus.channels = {{"ale", "ALE", "", true}, {"psen", "PSEN", "", true}, {"a12", "A12", "", false}};
    struct Row { const char* name; std::vector<std::pair<int, std::string>> names; Map expected; };
    const Row rows[] = {
        {"named in order, the optional one by its place", {{0, "ALE"}, {1, "PSEN"}, {2, "X"}},
         {{"ale", 0}, {"psen", 1}, {"a12", 2}}},
        {"named out of order", {{0, "PSEN"}, {1, "ALE"}}, {{"psen", 0}, {"ale", 1}, {"a12", 2}}},
        // ale by its name on the third channel; psen by its place; a12's place is taken.
        {"a place taken by a name", {{2, "ALE"}}, {{"ale", 2}, {"psen", 1}}},
        {"no names at all", {}, {{"ale", 0}, {"psen", 1}, {"a12", 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChannelNames names = DefaultChannelNames();
        for (const auto& [index, name] : row.names)
            names[static_cast<std::size_t>(index)] = name;
        EXPECT_EQ(CommandLineChannelMap(bus, names), row.expected);
    }
    // Fewer capture channels than the decoder has: the rest stay unmapped.
    EXPECT_EQ(CommandLineChannelMap(bus, std::vector<std::string>{"x", "y"}), (Map{{"ale", 0}, {"psen", 1}}));
}

// A channel left "unassigned" is never decoded: a decoder that would read one is refused before
// anything runs, with one line that names every channel it misses.
// A set-up follows a new capture only where its channels' names are found there again.
TEST(ChannelMap, ANewCaptureKeepsTheChannelsByNameNeverByPosition)
{
    const std::vector<std::string> then = {"D1", "D2", "RX", "TX"};
    const struct {
        std::vector<std::string> now;
        std::map<std::string, int> want;
        std::vector<std::string> missing;
        const char* what;
    } cases[] = {
        {{"D1", "D2", "RX", "TX"}, {{"rx", 2}, {"tx", 3}, {"cts", -1}}, {}, "the same names"},
        {{"TX", "RX"}, {{"rx", 1}, {"tx", 0}, {"cts", -1}}, {}, "moved: followed by name"},
        {{"D0", "D1", "D2", "D3"}, {{"cts", -1}}, {"RX", "TX"}, "renamed: not taken by position"},
        {{"rx", "TX"}, {{"tx", 1}, {"cts", -1}}, {"RX"}, "another case is another name"},
        {{}, {{"cts", -1}}, {"RX", "TX"}, "no channels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChannelsByName found = FindChannelsByName({{"rx", 2}, {"tx", 3}, {"cts", -1}}, then, c.now);
        EXPECT_EQ(found.channels, c.want);
        EXPECT_EQ(found.missing, c.missing);
    }
}

TEST(ChannelMap, UnassignedChannelsRefuseTheRunAndAreNamed)
{
    struct Row { const char* name; DecoderSetup setup; std::string message; };
    const Row rows[] = {
        {"one required missing", {"i2c", {}, {{"scl", 4}}}, "protocol decoder 'i2c' needs its channel 'sda' (SDA), which is not mapped"},
        {"both required missing", {"i2c", {}, {{"scl", -1}}},
         "protocol decoder 'i2c' needs its channels 'scl' (SCL), 'sda' (SDA), which are not mapped"},
        {"optional ones all unassigned", {"uart", {}, {}}, "protocol decoder 'uart' needs one of its channels 'rx' (RX), 'tx' (TX) mapped; none is"},
        {"optional ones mapped to nothing", {"uart", {}, {{"rx", -1}, {"tx", -1}}},
         "protocol decoder 'uart' needs one of its channels 'rx' (RX), 'tx' (TX) mapped; none is"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DecoderInfo& info = *FindDecoder(row.setup.id).info;
        EXPECT_EQ(UnassignedChannelsMessage(info, FindUnassignedChannels(info, row.setup.channels)), row.message);
        const DecodeResult r = RunDecoders(Emulated(), {row.setup});
        EXPECT_EQ(r.error, row.message);
        EXPECT_TRUE(r.annotations.empty());
    }
    EXPECT_TRUE(FindUnassignedChannels(*FindDecoder("uart").info, {{"tx", 3}}).Empty());
    EXPECT_TRUE(FindUnassignedChannels(*FindDecoder("i2c").info, {{"scl", 0}, {"sda", 1}}).Empty());
}

TEST(DecodeErrors, EachSetUpErrorIsOneClearMessageAndTheNextRunWorks)
{
    struct Row { const char* name; std::vector<DecoderSetup> stack; std::string message; };
    const Row rows[] = {
        {"missing required channel", {{"i2c", {}, {{"scl", 4}}}},
         "protocol decoder 'i2c' needs its channel 'sda' (SDA), which is not mapped"},
        {"option value not allowed", {{"uart", {{"parity", "sometimes"}}, {{"rx", 2}}}},
         "option 'parity' of protocol decoder 'uart' cannot be 'sometimes'; it takes none, odd, even, zero, one, ignore"},
        {"number option given text", {{"uart", {{"baudrate", "fast"}}, {{"rx", 2}}}},
         "option 'baudrate' of protocol decoder 'uart' needs a whole number, not 'fast'"},
        {"unknown option", {{"uart", {{"speed", "9600"}}, {{"rx", 2}}}}, "protocol decoder 'uart' has no option 'speed'"},
        {"unknown channel", {{"uart", {}, {{"rxd", 2}}}}, "protocol decoder 'uart' has no channel 'rxd'"},
        {"channel out of range", {{"uart", {}, {{"rx", 8}}}},
         "channel 'rx' of protocol decoder 'uart' is mapped to no channel of the capture"},
        {"not installed", {{"no_such_decoder", {}, {}}}, "protocol decoder 'no_such_decoder' is not installed"},
        {"nothing chosen", {}, "no protocol decoder was chosen"},
    };
    const int uartAnnotations = Count(RunDecoders(Emulated(), {UART}));
    ASSERT_GT(uartAnnotations, 1000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DecodeResult bad = RunDecoders(Emulated(), row.stack);
        EXPECT_EQ(bad.error.substr(0, row.message.size()), row.message);
        EXPECT_TRUE(bad.annotations.empty());
        EXPECT_EQ(Count(RunDecoders(Emulated(), {UART})), uartAnnotations);
    }
}

// A decoder process that stops while samples are still being sent to it: the run ends with the
// decoder's reason, not with this program killed by a broken pipe, and the samples of a wide
// capture reach the channel they were sent on.
TEST(DecodeErrors, DecoderThatStopsWhileSamplesFlowEndsTheRunCleanly)
{
    LogicData data;
    data.unitSize = 3;
    data.channelNames = DefaultChannelNameList(20);
    data.sampling = SamplingSetting{1.0, std::nullopt};
    // Several of the largest frames: an edge on channel 19 every 1000 samples.
    const std::size_t samples = 3 * decode_protocol::MAX_FRAME_BYTES / data.unitSize;
    data.units.assign(samples * data.unitSize, 0);
    for (std::size_t i = 0; i < samples; ++i)
        data.units[i * data.unitSize + 2] = (i / 1000) % 2 ? 0x08 : 0;

    const DecodeResult raised = RunDecoders(data, {{"tavrel_raises", {}, {{"data", 19}}}});
    ASSERT_EQ(raised.annotations.size(), 3u) << raised.error;
    EXPECT_EQ(raised.annotations[0].start, 1000u);
    EXPECT_EQ(raised.failure, DecodeFailure::Decoder);
    EXPECT_NE(raised.error.find("gave up on purpose"), std::string::npos) << raised.error;
    const DecodeResult aborted = RunDecoders(data, {{"tavrel_aborts", {}, {{"data", 19}}}});
    EXPECT_EQ(aborted.failure, DecodeFailure::Crashed) << aborted.error;
    EXPECT_EQ(aborted.signal, SIGABRT);
    // A channel past those the data holds is refused before anything is decoded.
    const DecodeResult outside = RunDecoders(data, {{"tavrel_raises", {}, {{"data", 20}}}});
    EXPECT_NE(outside.error.find("is mapped to no channel of the capture"), std::string::npos) << outside.error;
}

TEST(DecodeErrors, DecoderThatRaisesKeepsWhatItFoundAndSaysWhy)
{
    const DecodeResult raised = RunDecoders(Emulated(), {{"tavrel_raises", {}, {{"data", 0}}}});
    ASSERT_EQ(raised.annotations.size(), 3u);
    EXPECT_EQ(raised.annotations[2].texts, std::vector<std::string>{"edge 2"});
    EXPECT_NE(raised.error.find("tavrel_raises gave up on purpose"), std::string::npos) << raised.error;
    EXPECT_FALSE(raised.cancelled);
    EXPECT_TRUE(RunDecoders(Emulated(), {UART}).Ok());
}

TEST(DecodeRun, CancelStopsBetweenChunksAndProgressCounts)
{
    std::atomic<bool> cancel = false;
    std::vector<std::uint64_t> done;
    DecodeControl control;
    control.cancel = &cancel;
    control.chunkSamples = 4096;
    control.progress = [&](std::uint64_t d, std::uint64_t total) {
        EXPECT_EQ(total, std::uint64_t{SAMPLE_COUNT});
        done.push_back(d);
        cancel = d >= 8192;
    };
    const DecodeResult r = RunDecoders(Emulated(), {UART}, control);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(done, (std::vector<std::uint64_t>{4096, 8192}));
    EXPECT_GT(Count(r), 0);
    EXPECT_LT(Count(r), Count(RunDecoders(Emulated(), {UART})));
}

TEST(DecodeCommand, ErrorsAreOneLineAndExitOne)
{
    const std::string raw = WriteRaw(Emulated(), "errors.bin");
    struct Row { const char* name; std::vector<std::string> words; std::string message; };
    const Row rows[] = {
        {"channel name not in the capture", {raw, "--samplerate", "1500000", "-P", "uart:rx=RX"},
         "the capture has no channel named 'RX' (for channel 'rx' of protocol decoder 'uart')"},
        {"bad option value", {raw, "--samplerate", "1500000", "-P", "uart:rx=D3:parity=sometimes"},
         "option 'parity' of protocol decoder 'uart' cannot be 'sometimes'; it takes none, odd, even, zero, one, ignore"},
        {"unknown key", {raw, "--samplerate", "1500000", "-P", "uart:bogus=1"},
         "protocol decoder 'uart' has no option or channel 'bogus'"},
        {"unknown annotation", {raw, "--samplerate", "1500000", "-P", "uart:rx=D3", "-A", "uart=rx-nothing"},
         "protocol decoder 'uart' has no annotation class or row 'rx-nothing'"},
        {"raw file without rate", {raw, "-P", "uart:rx=D3"}, "a raw capture needs --samplerate"},
        {"missing file", {"/nonexistent/capture.bin", "--samplerate", "1e6", "-P", "uart"},
         "cannot read /nonexistent/capture.bin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream out, err;
        EXPECT_EQ(RunDecodeCommand(row.words, out, err), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "tavrel-cli decode: " + row.message + "\n");
    }

    // A decoder that raises: what it annotated, then the reason.
    std::ostringstream out, err;
    EXPECT_EQ(RunDecodeCommand({raw, "--samplerate", "1500000", "-P", "tavrel_raises:data=D1"}, out, err), 1);
    EXPECT_EQ(out.str(), "tavrel_raises-1: edge 0\ntavrel_raises-1: edge 1\ntavrel_raises-1: edge 2\n");
    EXPECT_NE(err.str().find("tavrel_raises gave up on purpose"), std::string::npos) << err.str();
}

// A session file damaged past its first chunk: what lies before the damage is decoded and
// printed, then the file's fault is said and the command fails.
TEST(DecodeCommand, DamagedSessionDecodesUpToTheDamageThenFails)
{
    // Two chunks of noise on D1..D7 (it does not compress away), edges on D8 throughout.
    LogicData data;
    data.channelNames = DefaultChannelNameList(8);
    data.sampling = SamplingSetting{1.0, std::nullopt};
    data.units.resize(6u << 20);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < data.units.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        data.units[i] = static_cast<std::uint8_t>(((noise >> 24) & 0x7F) | ((i / 1000) % 2 ? 0x80 : 0));
    }
    const std::string file = (TempFolder() / "damaged.sr").string();
    ASSERT_TRUE(SaveLogicData(data, file, CaptureFormat::SigrokSession).Ok());
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file) * 3 / 4));
        f.write("\xde\xad\xbe\xef\xde\xad\xbe\xef", 8);
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunDecodeCommand({file, "-P", "uart:rx=D8:baudrate=1000"}, out, err), 1);
    EXPECT_NE(err.str().find("damaged entry 'logic-1-2'"), std::string::npos) << err.str();
    EXPECT_NE(out.str(), "") << "nothing of the first chunk was printed";
}

}  // namespace

// The field's own tools read what this program writes: sigrok-cli gives back the exact
// samples of a .sr file and of a VCD export, decodes the emulator's UART text from them by
// the channel names typed in, and GTKWave's vcd2fst accepts the VCD.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>
#include <memory>

#include "CaptureFiles.h"
#include "CaptureFileCommands.h"
#include "tests/TestRig.h"
#include "tests/storage/StorageFixtures.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs a shell command and collects its standard output.
ToolRun Shell(const std::string& command)
{
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 65536> buffer;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    run.status = ::pclose(pipe);
    return run;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The samples of "-O binary": this sigrok-cli puts a "META samplerate: ..." line before them.
std::string BinaryOutput(std::string out)
{
    while (out.starts_with("META ") && out.find('\n') != std::string::npos)
        out.erase(0, out.find('\n') + 1);
    return out;
}

// The text of "uart-1: 54" lines (the decoder's hex bytes).
std::string DecodedText(const std::string& annotations)
{
    std::string text;
    std::size_t pos = 0;
    while ((pos = annotations.find(": ", pos)) != std::string::npos) {
        pos += 2;
        text += static_cast<char>(std::stoi(annotations.substr(pos, 2), nullptr, 16));
    }
    return text;
}

constexpr const char* UART_TEXT = "the quick brown fox jumps over 13 lazy dogs";

class PeerTools : public ::testing::Test {
protected:
    TempFolder dir;
    // 1 µs per sample: about nine samples per bit of the emulator's 115200-baud line.
    LogicData capture = EmulatorCapture({1, 5}, 1.0);
    std::string samples = std::string(capture.units.begin(), capture.units.end());
};

TEST_F(PeerTools, SigrokReadsTheSessionExactly)
{
    const std::string sr = dir / "capture.sr";
    ASSERT_TRUE(SaveLogicData(capture, sr, CaptureFormat::SigrokSession).Ok());

    const ToolRun bytes = Shell("sigrok-cli -i " + Quoted(sr) + " -O binary");
    ASSERT_EQ(bytes.status, 0);
    EXPECT_EQ(BinaryOutput(bytes.out), samples);

    const ToolRun names = Shell("sigrok-cli -i " + Quoted(sr) + " --show");
    for (const std::string& name : capture.channelNames)
        EXPECT_NE(names.out.find(name), std::string::npos) << name << "\n" << names.out;
    EXPECT_NE(names.out.find("Samplerate: 1000000"), std::string::npos) << names.out;

    const ToolRun uart = Shell("sigrok-cli -i " + Quoted(sr) + " -P uart:rx=RX:baudrate=115200 -A uart=rx-data");
    ASSERT_EQ(uart.status, 0);
    EXPECT_NE(DecodedText(uart.out).find(UART_TEXT), std::string::npos) << uart.out.substr(0, 400);
}

TEST_F(PeerTools, SigrokReadsTheVcdExportExactly)
{
    struct Row {
        TimeBase timeBase;
        int downsample;  // the period in timescale units
    } rows[] = {{{1, 5}, 1}, {{1, 2}, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.downsample);
        capture = EmulatorCapture(row.timeBase, 1.0);
        samples = std::string(capture.units.begin(), capture.units.end());
        const std::string vcd = dir / "capture.vcd";
        ASSERT_TRUE(SaveLogicData(capture, vcd, CaptureFormat::Vcd).Ok());

        const std::string input = " -i " + Quoted(vcd) + " -I vcd:downsample=" + std::to_string(row.downsample);
        const ToolRun bytes = Shell("sigrok-cli" + input + " -O binary");
        ASSERT_EQ(bytes.status, 0);
        EXPECT_EQ(BinaryOutput(bytes.out).size(), samples.size());
        EXPECT_EQ(BinaryOutput(bytes.out), samples);

        const ToolRun uart = Shell("sigrok-cli" + input + " -P uart:rx=RX:baudrate=115200 -A uart=rx-data");
        EXPECT_NE(DecodedText(uart.out).find(UART_TEXT), std::string::npos) << uart.out.substr(0, 400);

        const ToolRun fst = Shell("vcd2fst " + Quoted(vcd) + " " + Quoted(dir / "capture.fst") + " 2>&1");
        EXPECT_EQ(fst.status, 0) << fst.out;
        const std::string fstBytes = ReadAll(dir / "capture.fst");
        EXPECT_GT(fstBytes.size(), 0u);
    }
}

// The channel names of "sigrok-cli --show", in order ("- NAME: logic").
std::vector<std::string> ShownNames(const std::string& out)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t eol = out.find('\n', pos);
        if (eol == std::string::npos)
            eol = out.size();
        const std::string line = out.substr(pos, eol - pos);
        if (line.starts_with("- ") && line.ends_with(": logic"))
            names.push_back(line.substr(2, line.size() - 2 - 7));
        pos = eol + 1;
    }
    return names;
}

// Awkward channel names through every format that holds names: this program and sigrok-cli read
// back the same names and samples, or the save is refused with one line and writes nothing.
TEST_F(PeerTools, AwkwardChannelNamesReadBackTheSameOrAreRefused)
{
    const std::string longest(256, 'n');
    struct Row {
        const char* what;
        std::string name;
        // The name each format gives back, in the order .sr, VCD, CSV; nullptr: refused.
        std::array<const char*, 3> back;
    } rows[] = {
        {"quotes", "say \"hi\"", {"say \"hi\"", "say_\"hi\"", "say \"hi\""}},
        {"spaces", "slow line", {"slow line", "slow_line", "slow line"}},
        {"spaces at the ends", " pad ", {" pad ", "_pad_", " pad "}},
        {"$end", "$end", {"$end", nullptr, "$end"}},
        {"$end inside", "a$endb", {"a$endb", nullptr, "a$endb"}},
        {"separators", "a,b;c", {"a,b;c", "a,b;c", nullptr}},
        {"marks of key files and VCD", "#x [y] =z", {"#x [y] =z", "#x_[y]_=z", "#x [y] =z"}},
        {"backslashes", "a\\nb\\", {"a\\nb\\", "a\\nb\\", "a\\nb\\"}},
        {"non-ASCII", "通道 café", {"通道 café", "通道_café", "通道 café"}},
        {"empty", "", {"D3", "D3", "D3"}},
        {"longest", longest, {longest.c_str(), longest.c_str(), longest.c_str()}},
        {"very long", std::string(100000, 'n'), {nullptr, nullptr, nullptr}},
        {"tab", "a\tb", {nullptr, nullptr, nullptr}},
        {"line break", "a\nb", {nullptr, nullptr, nullptr}},
        {"control character", "\x01x", {nullptr, nullptr, nullptr}},
        {"delete", "x\x7f", {nullptr, nullptr, nullptr}},
        {"not UTF-8", "\xff\xfe", {nullptr, nullptr, nullptr}},
    };
    struct Format {
        CaptureFormat format;
        const char* sigrokInput;
        bool tavrelReads;
    } formats[] = {
        {CaptureFormat::SigrokSession, "", true},
        {CaptureFormat::Vcd, " -I vcd", true},
        {CaptureFormat::Csv, " -I csv:column_formats=-,8l", false},
    };
    for (const Row& row : rows) {
        for (std::size_t f = 0; f < std::size(formats); ++f) {
            const Format& format = formats[f];
            const std::string file = dir / (std::string("names") + FormatExtension(format.format));
            SCOPED_TRACE(std::string(row.what) + " in " + file);
            std::filesystem::remove(file);
            LogicData named = capture;
            named.channelNames[2] = row.name;
            const SaveResult saved = SaveLogicData(named, file, format.format);
            if (!row.back[f]) {
                EXPECT_FALSE(saved.Ok());
                EXPECT_TRUE(saved.error.starts_with("channel D3's name ")) << saved.error;
                EXPECT_EQ(saved.error.find('\n'), std::string::npos);
                EXPECT_FALSE(std::filesystem::exists(file));
                continue;
            }
            ASSERT_TRUE(saved.Ok()) << saved.error;
            std::vector<std::string> expected = capture.channelNames;
            expected[2] = row.back[f];
            if (format.format == CaptureFormat::Vcd)
                expected[7] = "slow_line";
            if (format.tavrelReads) {
                const LogicOpenResult opened = OpenLogicData(file);
                ASSERT_TRUE(opened.data) << opened.error;
                EXPECT_EQ(opened.data->channelNames, expected);
                EXPECT_EQ(opened.data->units, capture.units);
                EXPECT_TRUE(opened.warnings.empty());
            }
            const ToolRun shown = Shell("sigrok-cli -i " + Quoted(file) + format.sigrokInput + " --show");
            EXPECT_EQ(ShownNames(shown.out), std::vector<std::string>(expected.begin(), expected.end())) << shown.out;
            const ToolRun bytes = Shell("sigrok-cli -i " + Quoted(file) + format.sigrokInput + " -O binary");
            EXPECT_EQ(BinaryOutput(bytes.out), samples);
        }
    }
}

// The field's session files, made here as sigrok writes them, read by this program as sigrok-cli
// reads them: every sample of every channel, and through tavrel-cli's info and convert, to every
// format and back, the same.
TEST_F(PeerTools, FieldSessionsReadWholeAsSigrokReadsThem)
{
    struct Row {
        const char* what;
        int version;
        int probes;             // "total probes"
        std::size_t unitSize;
        const char* rate;       // nullptr: no samplerate
        std::size_t samples;
        std::size_t chunkBytes;  // version 2
        int channels;           // the channels that carry samples
        bool everyOtherNamed;   // the others are disabled in sigrok
    } rows[] = {
        {"version 1, 8 channels", 1, 8, 1, "1 MHz", 50000, 0, 8, false},
        {"version 1, 16 probes in a 1-byte unit", 1, 16, 1, "200 kHz", 40000, 0, 8, false},
        {"version 2, 16 channels", 2, 16, 2, "4 MHz", 100000, 65536, 16, false},
        {"version 2, 32 channels", 2, 32, 4, "10 MHz", 60000, 100000, 32, false},
        {"version 2, 64 channels", 2, 64, 8, "2 MHz", 50000, 1 << 20, 64, false},
        {"disabled channels", 2, 16, 2, "1 MHz", 20000, 8192, 16, true},
        {"no samplerate", 2, 8, 1, nullptr, 30000, 4096, 8, false},
        {"fewer samples than the window shows", 2, 8, 1, "1 MHz", 20000, 4096, 8, false},
        {"many chunks", 2, 8, 1, "1 MHz", 1000000, 4096, 8, false},
        {"long capture", 2, 16, 2, "100 MHz", 3000000, 4 << 20, 16, false},
    };
    const std::string cli = Quoted(TAVREL_CLI);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string lines = "total probes=" + std::to_string(row.probes) + "\nunitsize=" + std::to_string(row.unitSize) +
                            "\n" + (row.rate ? std::string("samplerate=") + row.rate + "\n" : std::string());
        std::vector<std::string> names;
        for (int n = 0; n < row.probes; ++n) {
            const bool named = !row.everyOtherNamed || n % 2 == 0;
            if (named)
                lines += "probe" + std::to_string(n + 1) + "=ch" + std::to_string(n + 1) + "\n";
            // A disabled channel has the name sigrok gives it: its index.
            if (n < row.channels)
                names.push_back(named ? "ch" + std::to_string(n + 1) : std::to_string(n));
        }
        const std::string units = SparseUnits(row.samples, row.unitSize);
        const std::string in = dir / "in.sr";
        WriteAll(in, FieldSession(row.version, lines, units, row.chunkBytes));

        // The referee reads the file as it was made, with these names.
        ASSERT_EQ(BinaryOutput(Shell("sigrok-cli -i " + Quoted(in) + " -O binary").out), units);
        std::vector<std::string> sigrokNames = ShownNames(Shell("sigrok-cli -i " + Quoted(in) + " --show").out);
        sigrokNames.resize(std::min<std::size_t>(sigrokNames.size(), names.size()));
        EXPECT_EQ(sigrokNames, names);

        const LogicOpenResult opened = OpenLogicData(in);
        ASSERT_TRUE(opened.data) << opened.error;
        EXPECT_TRUE(opened.warnings.empty());
        EXPECT_EQ(opened.data->SampleCount(), row.samples);
        EXPECT_EQ(opened.data->channelNames, names);
        EXPECT_EQ(opened.data->sampling.has_value(), row.rate != nullptr);
        EXPECT_TRUE(std::string(opened.data->units.begin(), opened.data->units.end()) == units);

        const ToolRun info = Shell(cli + " info " + Quoted(in));
        EXPECT_EQ(info.status, 0);
        EXPECT_NE(info.out.find("samples: " + std::to_string(row.samples) + "\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("channels: " + std::to_string(row.channels) + "\n"), std::string::npos) << info.out;
        EXPECT_EQ(info.out.find("sample rate: unknown") != std::string::npos, row.rate == nullptr) << info.out;
        const ToolRun json = Shell(cli + " info --json " + Quoted(in));
        EXPECT_NE(json.out.find("\"samples\":" + std::to_string(row.samples) + ",\"channels\":" +
                                std::to_string(row.channels) + ","),
                  std::string::npos)
            << json.out.substr(0, 200);
        EXPECT_EQ(json.out.find("\"sample_rate_hz\":null") != std::string::npos, row.rate == nullptr);

        // Every format from the session, and the session back from its VCD: every channel and sample.
        const auto convert = [&](const std::string& from, const std::string& to) {
            std::filesystem::remove(to);
            const ToolRun run = Shell(cli + " convert " + Quoted(from) + " -o " + Quoted(to) + " 2>&1");
            EXPECT_EQ(run.status, 0) << from << " -> " << to << ": " << run.out;
        };
        convert(in, dir / "out.sr");
        convert(in, dir / "out.vcd");
        convert(in, dir / "out.bin");
        convert(dir / "out.vcd", dir / "back.sr");
        convert(dir / "back.sr", dir / "back.vcd");
        convert(dir / "back.vcd", dir / "back.bin");
        EXPECT_TRUE(ReadAll(dir / "out.bin") == units);
        EXPECT_TRUE(ReadAll(dir / "back.bin") == units);
        for (const char* file : {"out.sr", "back.sr"}) {
            SCOPED_TRACE(file);
            EXPECT_TRUE(BinaryOutput(Shell("sigrok-cli -i " + Quoted(dir / file) + " -O binary").out) == units);
            const ToolRun shown = Shell("sigrok-cli -i " + Quoted(dir / file) + " --show");
            EXPECT_EQ(ShownNames(shown.out), names);
        }
        const LogicOpenResult back = OpenLogicData(dir / "back.sr");
        ASSERT_TRUE(back.data) << back.error;
        EXPECT_EQ(back.data->channelNames, names);
        EXPECT_EQ(back.data->sampling, opened.data->sampling);
        if (row.samples <= 100000) {
            convert(in, dir / "out.csv");
            const std::string csv = ReadAll(dir / "out.csv");
            EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), row.samples + 1);
            const ToolRun fromCsv = Shell("sigrok-cli -i " + Quoted(dir / "out.csv") + " -I csv:column_formats=-," +
                                          std::to_string(row.channels) + "l -O binary");
            EXPECT_TRUE(BinaryOutput(fromCsv.out) == units);
        }
    }
}

// A VCD that ends on a value change, with no time after it, at steps of 1, 2 and 3 units: the
// last change is a sample of its own, as sigrok-cli reads the same file with a time after it
// (this sigrok-cli leaves the last change out when none follows). With the time, the same samples.
TEST_F(PeerTools, VcdEndingOnAChangeKeepsItsLastSample)
{
    for (const int step : {1, 2, 3}) {
        // "!" toggles at every change; '"' rises at the last one only: the final edge.
        std::string vcd = "$timescale 1 us $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n$enddefinitions $end\n";
        for (int k = 0; k <= 10; ++k)
            vcd += "#" + std::to_string(k * step) + "\n" + (k % 2 ? "0!" : "1!") + (k == 0 ? "\n0\"" : k == 10 ? "\n1\"" : "") + "\n";
        const std::string withTime = vcd + "#" + std::to_string(11 * step) + "\n";
        for (const bool trailing : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (trailing ? ", with a time after the last change" : ""));
            const std::string path = dir / "f.vcd";
            WriteAll(path, trailing ? withTime : vcd);
            WriteAll(dir / "withTime.vcd", withTime);
            const std::string sigrok = BinaryOutput(
                Shell("sigrok-cli -i " + Quoted(dir / "withTime.vcd") + " -I vcd:downsample=" + std::to_string(step) +
                      " -O binary")
                    .out);
            ASSERT_EQ(sigrok.size(), 11u);
            EXPECT_EQ(sigrok.back(), '\x03');
            const LogicOpenResult read = OpenLogicData(path);
            ASSERT_TRUE(read.data) << read.error;
            EXPECT_EQ(std::string(read.data->units.begin(), read.data->units.end()), sigrok);
            EXPECT_EQ(read.data->sampling, (SamplingSetting{static_cast<double>(step), std::nullopt}));
        }
    }
}

// Sessions wider than 2 bytes a unit and longer than one chunk: every chunk holds whole units, so
// that sigrok-cli reads them without a word and every sample back.
TEST_F(PeerTools, SigrokReadsWideChunkedSessionsWithoutAWarning)
{
    for (const int channels : {17, 33, 41, 49, 57}) {
        LogicData data;
        data.channelNames = DefaultChannelNameList(channels);
        data.unitSize = UnitSizeFor(channels);
        data.sampling = SamplingSetting{1.0, std::nullopt};
        const std::string units = SparseUnits((4 << 20) / data.unitSize + 1000, data.unitSize, channels);
        data.units.assign(units.begin(), units.end());
        const std::string sr = dir / ("wide" + std::to_string(channels) + ".sr");
        ASSERT_TRUE(SaveLogicData(data, sr, CaptureFormat::SigrokSession).Ok());
        const ToolRun read = Shell("sigrok-cli -i " + Quoted(sr) + " -O binary 2>" + Quoted(dir / "warnings.txt"));
        EXPECT_EQ(read.status, 0);
        EXPECT_TRUE(BinaryOutput(read.out) == units) << channels;
        EXPECT_EQ(ReadAll(dir / "warnings.txt"), "") << channels;
    }
}

// A session whose last channels are disabled in sigrok (no "probeN" key): a decoder set-up written
// for sigrok-cli, which names them by their index, decodes here the same, line for line.
TEST_F(PeerTools, DisabledChannelsOfASessionDecodeByTheirSigrokNames)
{
    if (Shell("command -v sigrok-cli >/dev/null").status != 0)
        GTEST_SKIP() << "no sigrok-cli to compare with";
    std::string lines = "total probes=8\nunitsize=1\nsamplerate=1 MHz\n";
    for (int n = 1; n <= 6; ++n)
        lines += "probe" + std::to_string(n) + "=line" + std::to_string(n) + "\n";
    // The emulator's UART (RX, the third channel) moved to the eighth, its fifth to the seventh.
    std::string units(capture.units.size(), '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint8_t s = capture.units[i];
        units[i] = static_cast<char>((s & 0x3F) | (((s >> 4) & 1) << 6) | (((s >> 2) & 1) << 7));
    }
    const std::string in = dir / "disabled.sr";
    WriteAll(in, FieldSession(2, lines, units, 8192));
    ASSERT_EQ(ShownNames(Shell("sigrok-cli -i " + Quoted(in) + " --show").out),
              (std::vector<std::string>{"line1", "line2", "line3", "line4", "line5", "line6", "6", "7"}));

    const std::string stack = " -P uart:rx=7:baudrate=115200 --protocol-decoder-samplenum";
    const ToolRun sigrok = Shell("sigrok-cli -i " + Quoted(in) + stack + " 2>/dev/null");
    ASSERT_EQ(sigrok.status, 0);
    ASSERT_NE(DecodedText(Shell("sigrok-cli -i " + Quoted(in) + " -P uart:rx=7:baudrate=115200 -A uart=rx-data").out)
                  .find(UART_TEXT),
              std::string::npos);
    const ToolRun ours = Shell(Quoted(TAVREL_CLI) + " decode " + Quoted(in) + stack + " 2>&1");
    EXPECT_EQ(ours.status, 0) << ours.out;
    EXPECT_EQ(ours.out, sigrok.out);
}

// A 16-channel, 5-million-sample session opened in the window and saved from it: sigrok-cli reads
// back every sample of every channel, with the names of the "信号标注" fields for channels 1-8 and
// the file's own for the others.
TEST_F(PeerTools, WindowSavesTheWholeSessionItOpened)
{
    constexpr std::size_t SAMPLES = 5'000'000;
    std::string lines = "total probes=16\nunitsize=2\nsamplerate=10 MHz\n";
    std::vector<std::string> names;
    for (int n = 1; n <= 16; ++n) {
        lines += "probe" + std::to_string(n) + "=ch" + std::to_string(n) + "\n";
        names.push_back(n == 3 ? "RX" : "ch" + std::to_string(n));
    }
    const std::string units = SparseUnits(SAMPLES, 2);
    const std::string in = dir / "in.sr";
    WriteAll(in, FieldSession(2, lines, units, 4 << 20));

    TestRig rig;
    CaptureFileCommands files(rig.window, rig.logic.screen, rig.logic.view, CaptureHistory(""));
    ASSERT_TRUE(files.Open(in));
    rig.window.notes[2] = "RX";
    const std::string out = dir / "out.sr";
    ASSERT_TRUE(files.Save(out, CaptureFormat::SigrokSession));
    EXPECT_TRUE(BinaryOutput(Shell("sigrok-cli -i " + Quoted(out) + " -O binary").out) == units);
    EXPECT_EQ(ShownNames(Shell("sigrok-cli -i " + Quoted(out) + " --show").out), names);
}

}  // namespace

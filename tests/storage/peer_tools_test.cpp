// The field's own tools read what this program writes: sigrok-cli gives back the exact
// samples of a .sr file and of a VCD export, decodes the emulator's UART text from them by
// the channel names typed in, and GTKWave's vcd2fst accepts the VCD.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "CaptureFiles.h"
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
    Capture capture = EmulatorCapture({1, 5}, 1.0);
    std::string samples = std::string(reinterpret_cast<const char*>(capture.samples.data()), capture.samples.size());
};

TEST_F(PeerTools, SigrokReadsTheSessionExactly)
{
    const std::string sr = dir / "capture.sr";
    ASSERT_TRUE(SaveCapture(capture, sr, CaptureFormat::SigrokSession).ok);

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
        samples = std::string(reinterpret_cast<const char*>(capture.samples.data()), capture.samples.size());
        const std::string vcd = dir / "capture.vcd";
        ASSERT_TRUE(SaveCapture(capture, vcd, CaptureFormat::Vcd).ok);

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

}  // namespace

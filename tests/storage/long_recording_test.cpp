// Files longer or wider than the window's view: the whole recording stays behind the screen, the
// window shows one segment of it, and saving and the filter work on all of it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "CaptureFileCommands.h"
#include "tests/TestRig.h"
#include "tests/storage/StorageFixtures.h"

namespace {

// A known pattern: byte k of sample i is (i + 37k) mod 251, so a segment shown from the wrong
// sample or a channel group taken from the wrong byte differs.
LogicData Pattern(std::uint64_t samples, int channels, bool withRate)
{
    LogicData data;
    data.unitSize = UnitSizeFor(channels);
    data.units.resize(samples * data.unitSize);
    for (std::uint64_t i = 0; i < samples; ++i)
        for (std::size_t k = 0; k < data.unitSize; ++k)
            data.units[i * data.unitSize + k] = static_cast<std::uint8_t>((i + 37 * k) % 251);
    data.channelNames = DefaultChannelNameList(channels);
    for (int n = 8; n < channels; ++n)
        data.channelNames[n] = "S" + std::to_string(n + 1);
    if (withRate)
        data.sampling = SamplingSetting{1.0, std::nullopt};
    return data;
}

struct RecordingRig : TestRig {
    TempFolder dir;
    CaptureFileCommands files{window, logic.screen, logic.view, CaptureHistory(dir / "history")};

    std::string Written(const LogicData& data, const std::string& name)
    {
        const std::string path = dir / name;
        EXPECT_TRUE(SaveLogicData(data, path, CaptureFormat::SigrokSession).Ok());
        return path;
    }
    void ShowSegmentFrom(std::uint64_t start)
    {
        logic.screen.ShowSegment(start);
        logic.view.Redraw();
    }
};

TEST(LongRecording, OpensWholeAndShowsTheFirstSegment)
{
    struct Case {
        std::uint64_t samples;
        int channels;
        bool withRate;
        std::string notes;  // after the log line's path
    } cases[] = {
        // A file the main window shows only part of says which part.
        {100000, 16, true, "（主窗口显示样本 0–32767，共 100000 个，通道 1–8，共 16 个）"},
        {40000, 8, false, "（主窗口显示样本 0–32767，共 40000 个）"},
        {32768, 8, true, ""},
        {1000, 16, true, "（文件只有 1000 个采样，最后一个重复至第 32768 个；主窗口显示通道 1–8，共 16 个）"},
        {70000, 64, true, "（主窗口显示样本 0–32767，共 70000 个，通道 1–8，共 64 个）"},
        {50000, 3, true, "（主窗口显示样本 0–32767，共 50000 个）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + " x " + std::to_string(c.channels));
        RecordingRig rig;
        const LogicData data = Pattern(c.samples, c.channels, c.withRate);
        const std::string path = rig.Written(data, "in.sr");
        ASSERT_TRUE(rig.files.Open(path));
        const ScreenCapture& screen = rig.logic.screen;
        ASSERT_TRUE(screen.Taken());
        EXPECT_TRUE(screen.Recording() == data);
        EXPECT_EQ(screen.SegmentStart(), 0u);
        EXPECT_EQ(screen.SegmentLength(), static_cast<int>(std::min<std::uint64_t>(c.samples, SAMPLE_COUNT)));
        for (int i = 0; i < SAMPLE_COUNT; ++i) {
            const std::uint64_t from = std::min<std::uint64_t>(i, c.samples - 1);
            ASSERT_EQ(screen.Picture()[i], data.units[from * data.unitSize]) << "sample " << i;
        }
        EXPECT_EQ(rig.window.log, std::vector<std::string>{LOG_OPENED + path + c.notes});
        EXPECT_EQ(rig.window.labels[LabelId::Label7], "起始位置:0  时间为:0.00us");
    }
}

// A reader refuses a file with more samples than its limit holds before it reads them, and
// says how many there are, so that the window names them in its own words.
TEST(LongRecording, MoreSamplesThanTheLimitAreRefusedBeforeReading)
{
    TempFolder dir;
    const LogicData data = Pattern(5000, 16, true);
    for (const CaptureFormat format : {CaptureFormat::SigrokSession, CaptureFormat::Vcd}) {
        const std::string path = dir / (std::string("limit") + FormatExtension(format));
        ASSERT_TRUE(SaveLogicData(data, path, format).Ok());
        SCOPED_TRACE(path);
        const LogicOpenResult refused = OpenLogicData(path, {MAX_HELD_SAMPLE_BYTES, 4999});
        EXPECT_FALSE(refused.data);
        EXPECT_EQ(refused.samplesOverLimit, 5000u);
        EXPECT_NE(refused.error.find("5000 samples"), std::string::npos) << refused.error;
        const LogicOpenResult held = OpenLogicData(path, {MAX_HELD_SAMPLE_BYTES, 5000});
        ASSERT_TRUE(held.data) << held.error;
        EXPECT_EQ(held.samplesOverLimit, 0u);
        EXPECT_EQ(held.data->SampleCount(), 5000u);
    }
}

// A session whose samples fit every documented bound but not the memory that is free: the window
// refuses it with one line before reading it, instead of growing until memory runs out. Run in a
// child under an address-space limit, so that what is free is known and small.
TEST(LongRecording, WindowRefusesWhatMemoryCannotHold)
{
    TempFolder dir;
    const std::string path = dir / "zeros.sr";
    // 96 MiB of samples in about 100 KiB: a capture of a line that never moves looks the same.
    WriteAll(path, FieldSession(2, "total probes=8\nunitsize=1\nsamplerate=1 MHz\n", std::string(96 << 20, '\0'),
                                96 << 20));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        statm >> pages;
        const rlim_t used = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlimit limit{used + (128 << 20), used + (128 << 20)};
        ::setrlimit(RLIMIT_AS, &limit);
        RecordingRig rig;
        const bool opened = rig.files.Open(path);
        const bool said = rig.window.messages.size() == 1 &&
                          rig.window.messages[0].first.starts_with(MSG_OPEN_FAILED + path + "：the samples take 96 MiB") &&
                          rig.window.messages[0].first.ends_with("MiB of memory free for them now");
        ::_exit(opened ? 1 : said ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: refused for another reason";
}

TEST(LongRecording, SegmentHoldsTheSamplesAsked)
{
    constexpr int HALF_ROOM = (SAMPLE_COUNT - 500) / 2;
    struct Case {
        const char* name;
        std::uint64_t current, first;
        int count;
        std::uint64_t total, start;
    } cases[] = {
        {"within the segment", 0, 100, 500, 100000, 0},
        {"up to its last sample", 0, SAMPLE_COUNT - 500, 500, 100000, 0},
        {"one past it", 0, SAMPLE_COUNT - 499, 500, 100000, SAMPLE_COUNT - 499 - HALF_ROOM},
        {"before a later segment", 50000, 49999, 500, 100000, 49999 - HALF_ROOM},
        {"near the start", 50000, 100, 500, 100000, 0},
        {"near the end", 0, 99900, 500, 100000, 100000 - SAMPLE_COUNT},
        {"a short recording", 0, 900, 500, 1000, 0},
        {"an empty view counts one sample", 0, SAMPLE_COUNT, 0, 100000, SAMPLE_COUNT - (SAMPLE_COUNT - 1) / 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentFor(c.current, c.first, c.count, c.total), c.start) << c.name;
}

TEST(LongRecording, LabelsCountWithinTheWholeRecording)
{
    struct Case {
        bool withRate;
        std::string start;
        std::string marker;
    } cases[] = {
        // 1 µs a sample; byte 0 of sample 40000 is 40000 mod 251 = 0x5B.
        {true, "起始位置:40000  时间为:40000.00us", "标线位置:40000 时间:40000.00 取值为：0x5B"},
        // Without a rate, the operator's period (0.66 µs at start).
        {false, "起始位置:40000  时间为:26400.00us", "标线位置:40000 时间:26400.00 取值为：0x5B"},
    };
    for (const Case& c : cases) {
        RecordingRig rig;
        ASSERT_TRUE(rig.files.Open(rig.Written(Pattern(100000, 16, c.withRate), "in.sr")));
        rig.ShowSegmentFrom(40000);
        EXPECT_EQ(rig.logic.screen.SegmentStart(), 40000u);
        EXPECT_EQ(rig.window.labels[LabelId::Label7], c.start);
        EXPECT_TRUE(rig.window.labels[LabelId::Label8].starts_with(c.marker)) << rig.window.labels[LabelId::Label8];
        // A segment past the end is kept within the recording.
        rig.ShowSegmentFrom(99000);
        EXPECT_EQ(rig.logic.screen.SegmentStart(), 100000u - SAMPLE_COUNT);
        EXPECT_EQ(rig.logic.screen.Picture()[SAMPLE_COUNT - 1], 99999 % 251);
    }
}

TEST(LongRecording, SavesEveryChannelAndSample)
{
    RecordingRig rig;
    const LogicData data = Pattern(100000, 16, true);
    ASSERT_TRUE(rig.files.Open(rig.Written(data, "in.sr")));
    rig.ShowSegmentFrom(50000);
    rig.window.notes[0] = "CLK";
    LogicData expected = data;
    expected.channelNames[0] = "CLK";
    for (const CaptureFormat format : {CaptureFormat::SigrokSession, CaptureFormat::Vcd}) {
        const std::string path = rig.dir / (std::string("out") + FormatExtension(format));
        ASSERT_TRUE(rig.files.Save(path, format));
        EXPECT_EQ(rig.window.log.back(), LOG_SAVED + path);
        const LogicOpenResult back = OpenLogicData(path);
        ASSERT_TRUE(back.data) << back.error;
        EXPECT_TRUE(back.data->units == expected.units) << path;
        EXPECT_EQ(back.data->channelNames, expected.channelNames) << path;
    }
    // A name that a channel past the eighth cannot take in the file is refused in the window's words.
    LogicData bad = data;
    bad.channelNames[11] = "a$end";
    ASSERT_TRUE(rig.files.Open(rig.Written(bad, "bad.sr")));
    rig.window.messages.clear();
    EXPECT_FALSE(rig.files.Save(rig.dir / "bad.vcd", CaptureFormat::Vcd));
    ASSERT_EQ(rig.window.messages.size(), 1u);
    EXPECT_EQ(rig.window.messages[0].first, MSG_SAVE_FAILED + (rig.dir / "bad.vcd") + "：通道 D12 的名称含“$end”");

    // A read-back takes the screen: what is saved is that capture, as before.
    ASSERT_TRUE(rig.Connect());
    rig.logic.capture.Start();
    rig.clock.Advance(1'000'000);
    rig.logic.capture.ReadBack();
    EXPECT_FALSE(rig.logic.screen.Segmented());
    EXPECT_EQ(rig.logic.screen.RecordingLength(), static_cast<std::uint64_t>(SAMPLE_COUNT));
    const std::string path = rig.dir / "readback.sr";
    ASSERT_TRUE(rig.files.Save(path, CaptureFormat::SigrokSession));
    const LogicOpenResult back = OpenLogicData(path);
    ASSERT_TRUE(back.data);
    EXPECT_EQ(back.data->SampleCount(), static_cast<std::uint64_t>(SAMPLE_COUNT));
    EXPECT_TRUE(back.data->units == std::vector<std::uint8_t>(rig.logic.screen.Picture().begin(),
                                                              rig.logic.screen.Picture().end()));
}

TEST(LongRecording, FilterCoversTheWholeRecording)
{
    RecordingRig rig;
    LogicData data = Pattern(100000, 16, true);
    std::fill(data.units.begin(), data.units.end(), 0);
    const auto set = [&](std::uint64_t sample, int channel) {
        data.units[sample * 2 + channel / 8] |= static_cast<std::uint8_t>(1u << (channel % 8));
    };
    set(100, 0);             // in the first segment
    set(40000, 11);          // past it, on channel 12
    set(99998, 15);          // next to the last sample
    set(60000, 8);           // a pulse of two samples stays
    set(60001, 8);
    ASSERT_TRUE(rig.files.Open(rig.Written(data, "in.sr")));
    rig.ShowSegmentFrom(30000);
    rig.logic.filter.RemoveGlitches();

    const LogicData& filtered = rig.logic.screen.Recording();
    EXPECT_FALSE(filtered.Level(100, 0));
    EXPECT_FALSE(filtered.Level(40000, 11));
    EXPECT_FALSE(filtered.Level(99998, 15));
    EXPECT_TRUE(filtered.Level(60000, 8));
    EXPECT_TRUE(filtered.Level(60001, 8));
    EXPECT_EQ(std::count(filtered.units.begin(), filtered.units.end(), 0), 200000 - 2);
    // The segment on screen is shown again from the filtered recording, where it was.
    EXPECT_EQ(rig.logic.screen.SegmentStart(), 30000u);
    EXPECT_EQ(rig.logic.screen.Picture()[40000 - 30000], 0);
}

}  // namespace

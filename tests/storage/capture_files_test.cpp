// Saving and opening captures: round trips per format, what other tools' files give, and
// every kind of bad file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <functional>
#include <future>
#include <thread>

#include "AtomicFile.h"
#include "CaptureFiles.h"
#include "FileFormat.h"
#include "SampleTimes.h"
#include "tests/storage/StorageFixtures.h"

namespace {

// Equal apart from the read-back time, which files keep to the microsecond.
void ExpectSameCapture(const LogicData& expected, const LogicData& actual)
{
    ASSERT_EQ(expected.readBackAt.has_value(), actual.readBackAt.has_value());
    LogicData a = actual;
    if (expected.readBackAt) {
        EXPECT_LT(std::chrono::abs(*expected.readBackAt - *actual.readBackAt), std::chrono::microseconds(1));
        a.readBackAt = expected.readBackAt;
    }
    EXPECT_EQ(expected.units, a.units);
    EXPECT_EQ(expected.sampling, a.sampling);
    EXPECT_EQ(expected.channelNames, a.channelNames);
    EXPECT_EQ(expected.failedChunks, a.failedChunks);
    EXPECT_EQ(expected, a);
}

// A capture that arrives through a pipe is told by its first bytes, in the pieces a pipe hands
// over; raw samples stay raw when they happen to start with '$' (a VCD starts with a keyword).
TEST(CaptureFiles, ACaptureThroughAPipeIsToldByItsFirstBytes)
{
    SampleArray samples{};
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(i * 7 / 3);
    samples[0] = '$';
    samples[1] = 'd';
    const LogicData capture = ReadBackData(samples, DefaultChannelNames(), SamplingSetting{2.0, std::nullopt});
    const std::string raw(samples.begin(), samples.end());
    const struct {
        const char* name;
        std::string bytes;
        CaptureFormat format;
    } rows[] = {
        {"session", EncodeSigrokSession(capture).bytes, CaptureFormat::SigrokSession},
        {"VCD", EncodeVcd(capture).bytes, CaptureFormat::Vcd},
        {"VCD after white space", "\n " + EncodeVcd(capture).bytes, CaptureFormat::Vcd},
        {"raw", raw, CaptureFormat::Raw},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::thread writer([&] {
            // In small pieces, as a slow writer hands them over.
            for (std::size_t at = 0; at < row.bytes.size(); at += 1000)
                if (::write(ends[1], row.bytes.data() + at, std::min<std::size_t>(1000, row.bytes.size() - at)) < 0)
                    break;
            ::close(ends[1]);
        });
        std::string units;
        CaptureFormat format = CaptureFormat::Csv;
        const LogicOpenResult read = StreamLogicDataFrom(
            ends[0], {[&](const LogicData& shape, std::uint64_t) { return shape.unitSize == 1; },
                      [&](std::span<const std::uint8_t> piece) { return units.append(piece.begin(), piece.end()), true; },
                      {}},
            format);
        writer.join();
        ::close(ends[0]);
        EXPECT_TRUE(read.Ok()) << read.error;
        EXPECT_EQ(format, row.format);
        EXPECT_TRUE(units == raw);
        ASSERT_TRUE(read.data);
        EXPECT_EQ(read.data->sampling.has_value(), row.format != CaptureFormat::Raw);
    }
}

TEST(CaptureFiles, FormatFromExtension)
{
    EXPECT_EQ(FormatFromPath("/a/b.sr"), CaptureFormat::SigrokSession);
    EXPECT_EQ(FormatFromPath("b.vcd"), CaptureFormat::Vcd);
    EXPECT_EQ(FormatFromPath("b.csv"), CaptureFormat::Csv);
    EXPECT_EQ(FormatFromPath("b.bin"), CaptureFormat::Raw);
    EXPECT_EQ(FormatFromPath("b.txt"), std::nullopt);
    EXPECT_EQ(FormatFromPath(".sr"), std::nullopt);
}

// Every kind of capture comes back equal from .sr and VCD.
TEST(CaptureFiles, RoundTripsThroughSessionAndVcd)
{
    LogicData failed = EmulatorCapture({3, 99}, 3.2);
    failed.failedChunks = {{3, 0, 200, -110}, {163, 100, 168, 0}};
    LogicData noTimeBase = EmulatorCapture();
    noTimeBase.sampling = SamplingSetting{0.66, std::nullopt};
    noTimeBase.readBackAt.reset();
    LogicData spaces = EmulatorCapture({1, 3}, 0.66);
    spaces.channelNames[0] = "名 = [x] \\ ; #";
    LogicData matched = EmulatorCapture();
    matched.patternMatchAt = 32767;
    struct Row {
        const char* name;
        LogicData capture;
        bool vcdKeepsNames;  // VCD names hold no white space
    } rows[] = {
        {"1 MHz time base", EmulatorCapture(), true},
        {"4/6 us, not whole ns", EmulatorCapture({1, 3}, 0.66), true},
        {"slowest time base", EmulatorCapture({7, 255}, 43520), true},
        {"failed chunks", failed, true},
        {"the pattern's match", matched, true},
        {"no time base, no time", noTimeBase, true},
        {"odd names", spaces, false},
        {"worst case", WorstCaseCapture(), true},
    };
    TempFolder dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (CaptureFormat format : {CaptureFormat::SigrokSession, CaptureFormat::Vcd}) {
            const std::string path = dir / (std::string("c") + FormatExtension(format));
            ASSERT_TRUE(SaveLogicData(row.capture, path, format).Ok());
            const LogicOpenResult opened = OpenLogicData(path);
            ASSERT_TRUE(opened.data) << opened.error;
            EXPECT_TRUE(opened.warnings.empty());
            LogicData expected = row.capture;
            if (format == CaptureFormat::Vcd) {
                // VCD names are single words.
                for (std::string& name : expected.channelNames)
                    std::replace(name.begin(), name.end(), ' ', '_');
                if (!row.vcdKeepsNames)
                    expected.channelNames = opened.data->channelNames;
            }
            ExpectSameCapture(expected, *opened.data);
        }
    }
}

TEST(CaptureFiles, SessionRecordsTheRealRate)
{
    TempFolder dir;
    ASSERT_TRUE(SaveLogicData(EmulatorCapture({1, 3}, 0.66), dir / "c.sr", CaptureFormat::SigrokSession).Ok());
    LogicData operatorOnly = EmulatorCapture();
    operatorOnly.sampling = SamplingSetting{0.66, std::nullopt};
    ASSERT_TRUE(SaveLogicData(operatorOnly, dir / "d.sr", CaptureFormat::SigrokSession).Ok());
    // Read as another tool would: the rate only.
    for (const auto& [file, rate] : {std::pair{"c.sr", "samplerate=1500 kHz"}, std::pair{"d.sr", "samplerate=1515152 Hz"}}) {
        zip_t* za = zip_open((dir / file).c_str(), ZIP_RDONLY, nullptr);
        ASSERT_NE(za, nullptr);
        zip_file_t* f = zip_fopen(za, "metadata", 0);
        std::string metadata(4096, '\0');
        metadata.resize(static_cast<std::size_t>(zip_fread(f, metadata.data(), metadata.size())));
        zip_fclose(f);
        zip_close(za);
        EXPECT_NE(metadata.find(rate), std::string::npos) << metadata;
        EXPECT_NE(metadata.find("unitsize=1"), std::string::npos);
        EXPECT_NE(metadata.find("probe8=slow line"), std::string::npos);
    }
}

TEST(CaptureFiles, VcdTimescaleAndTimestamps)
{
    struct Row {
        TimeBase timeBase;
        const char* timescale;
        const char* lastStamp;  // 32768 periods
    } rows[] = {
        {{1, 5}, "$timescale 1 us $end", "#32768\n"},        // 1 µs
        {{1, 2}, "$timescale 100 ns $end", "#163840\n"},     // 0.5 µs
        {{1, 3}, "$timescale 1 ns $end", "#21845333\n"},     // 4/6 µs: 21845333.3 ns
        {{1, 59}, "$timescale 10 us $end", "#32768\n"},     // 10 µs
        {{7, 255}, "$timescale 1 ns $end", "#1431655765333\n"},  // 43690.67 µs
    };
    for (const Row& row : rows) {
        LogicData c = EmulatorCapture(row.timeBase);
        TempFolder dir;
        ASSERT_TRUE(SaveLogicData(c, dir / "c.vcd", CaptureFormat::Vcd).Ok());
        const std::string text = ReadAll(dir / "c.vcd");
        EXPECT_NE(text.find(row.timescale), std::string::npos) << row.timescale;
        EXPECT_TRUE(text.ends_with(row.lastStamp)) << text.substr(text.size() - 40);
        EXPECT_NE(text.find("$var wire 1 ! CLK $end"), std::string::npos);
        EXPECT_NE(text.find("$var wire 1 ( slow_line $end"), std::string::npos);
    }
    // Each timestamp from its index: within half a nanosecond of the true time.
    const SamplingSetting s{0.66, TimeBase{1, 3}};
    for (std::int64_t i : {1, 3, 32767, 32768})
        EXPECT_LE(std::abs(static_cast<double>(SampleTimeNs(s, i)) - i * 4000.0 / 6), 0.5) << i;
}

TEST(CaptureFiles, CsvAndRaw)
{
    TempFolder dir;
    LogicData c = EmulatorCapture({1, 3});
    // A comma is refused: sigrok splits the header at every comma, quoted or not.
    c.channelNames[1] = "a,\"b\"";
    EXPECT_EQ(SaveLogicData(c, dir / "c.csv", CaptureFormat::Csv).error,
              "channel D2's name holds ',' or ';', which other tools read as a column separator or a comment in a CSV");
    c.channelNames[1] = "\"b\"";
    ASSERT_TRUE(SaveLogicData(c, dir / "c.csv", CaptureFormat::Csv).Ok());
    ASSERT_TRUE(SaveLogicData(c, dir / "c.bin", CaptureFormat::Raw).Ok());
    const std::string csv = ReadAll(dir / "c.csv");
    EXPECT_TRUE(csv.starts_with("time_us,CLK,\"\"\"b\"\"\",RX,PWM,C0,C1,C2,slow line\n0.000,"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), SAMPLE_COUNT + 1);
    // Sample 3 at 2 µs, sample 32767 at 21844.667 µs.
    EXPECT_NE(csv.find("\n2.000,"), std::string::npos);
    EXPECT_NE(csv.find("\n21844.667,"), std::string::npos);
    const std::string raw = ReadAll(dir / "c.bin");
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(SAMPLE_COUNT));
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), reinterpret_cast<const char*>(c.units.data())));
}

// Another tool's session with up to eight channels opens with its rate and names.
TEST(CaptureFiles, OpensOtherToolsSessions)
{
    std::string logic(SAMPLE_COUNT, '\0');
    for (std::size_t i = 0; i < logic.size(); ++i)
        logic[i] = static_cast<char>(i * 7);
    const std::string bytes = MakeZip({{"version", "2"},
                                       {"metadata", ForeignMetadata("total probes=3\nsamplerate=250 kHz\nprobe1=SCL\n"
                                                                    "probe3=SDA\nunitsize=1\n")},
                                       {"logic-1-1", logic.substr(0, 20000)},
                                       {"logic-1-2", logic.substr(20000)}});
    const LogicOpenResult r = DecodeLogicData(bytes, CaptureFormat::SigrokSession);
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.data->sampling, (SamplingSetting{4.0, std::nullopt}));
    EXPECT_EQ(r.data->channelNames[0], "SCL");
    EXPECT_EQ(r.data->channelNames[1], "1");  // no probe2: sigrok names it by its index
    EXPECT_EQ(r.data->channelNames[2], "SDA");
    ASSERT_EQ(r.data->units.size(), logic.size());
    EXPECT_TRUE(std::equal(logic.begin(), logic.end(), reinterpret_cast<const char*>(r.data->units.data())));
    EXPECT_FALSE(r.data->readBackAt);
}

// Two 1-bit signals "a" and "b" at 10 ns a unit.
const char* VCD_HEAD_FOR_DATA = "$timescale 10 ns $end\n$var wire 1 a clk $end\n$var wire 1 b data $end\n"
                                "$enddefinitions $end\n";

std::string Session(const std::string& metadata, const std::string& logic, const std::string& version = "2")
{
    return MakeZip({{"version", version}, {"metadata", metadata}, {"logic-1-1", logic}});
}

// The samples stored as they are, with one bit flipped after the zip took their CRC: only the CRC
// tells, and only once the entry is read to its end.
std::string WithFlippedSample(const std::string& metadata, const std::string& logic, std::size_t at)
{
    std::string bytes = MakeZip({{"version", "2"}, {"metadata", metadata}, {"logic-1-1", logic}}, true);
    const std::size_t start = bytes.find(logic);
    bytes[start + at] ^= 0x04;
    return bytes;
}

// Bad or foreign .sr files: refused with a reason, or read whole, every sample and channel, with a
// warning for what was left out or renamed.
TEST(CaptureFiles, HostileSessions)
{
    const std::string full(SAMPLE_COUNT, '\x55');
    const std::string good = Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n"), full);
    const std::string foreign = ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n");
    std::string unit2(2 * SAMPLE_COUNT, '\x0F');
    std::string bomb(16 * 1024 * 1024, '\0');
    struct Row {
        const char* name;
        std::string bytes;
        const char* error;    // part of the error, or nullptr when it opens
        const char* warning;  // part of the one warning expected, or nullptr for none
        // What a file that opens holds, all of it.
        std::uint64_t samples = 0;
        int channels = 0;
        std::string units = {};  // its units when given
    } rows[] = {
        {"good", good, nullptr, nullptr, SAMPLE_COUNT, 8, full},
        {"empty", "", "not a sigrok session", nullptr},
        {"garbage", std::string(1000, 'x'), "not a readable zip archive", nullptr},
        {"truncated", good.substr(0, good.size() / 2), "not a readable zip archive", nullptr},
        {"no metadata", MakeZip({{"version", "2"}, {"logic-1-1", full}}), "no 'metadata'", nullptr},
        {"no version", MakeZip({{"metadata", "x"}, {"logic-1-1", full}}), "no 'version'", nullptr},
        {"version 3", Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n"), full, "3"),
         "unsupported session version '3'", nullptr},
        {"metadata not a key file", Session("[device 1\nfoo", full), "malformed metadata", nullptr},
        {"no device", Session("[global]\nx=1\n", full), "no [device 1]", nullptr},
        {"no capture file", Session("[device 1]\ntotal probes=8\nunitsize=1\nsamplerate=1 MHz\n", full),
         "names no capture file", nullptr},
        {"unitsize 0", Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=0\n"), full),
         "unitsize 0 does not fit 8", nullptr},
        // sigrok wrote sessions that declare more channels than their unit holds: the unit's are read.
        {"more probes than the unit holds",
         Session(ForeignMetadata("total probes=16\nsamplerate=1 MHz\nunitsize=1\n"), full), nullptr, nullptr,
         SAMPLE_COUNT, 8},
        {"unitsize text", Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=one\n"), full),
         "malformed 'unitsize'", nullptr},
        // Times are sample numbers: the window shows them at its initial period.
        {"no samplerate", Session(ForeignMetadata("total probes=8\nunitsize=1\n"), full), nullptr, nullptr, SAMPLE_COUNT,
         8},
        {"samplerate garbage", Session(ForeignMetadata("total probes=8\nsamplerate=fast\nunitsize=1\n"), full),
         "no valid samplerate", nullptr},
        {"samplerate 0: none", Session(ForeignMetadata("total probes=8\nsamplerate=0\nunitsize=1\n"), full), nullptr,
         nullptr, SAMPLE_COUNT, 8},
        // As sigrok reads it: a capture of no samples (only the window refuses to show it).
        {"no samples", Session(foreign, ""), nullptr, nullptr, 0, 8},
        {"no logic data", MakeZip({{"version", "2"}, {"metadata", ForeignMetadata("total probes=8\nsamplerate=1 MHz\n"
                                                                                   "unitsize=1\n")}}),
         "no logic data", nullptr},
        {"bad own key", Session(ForeignMetadata("total probes=8\nunitsize=1\n") + "[tavrel]\noperator_period_us=-1\n",
                                full),
         "malformed operator_period_us", nullptr},
        {"half a time base", Session(ForeignMetadata("total probes=8\nunitsize=1\n") +
                                         "[tavrel]\noperator_period_us=1\nprescaler_code=1\n",
                                     full),
         "time base recorded only in part", nullptr},
        {"prescaler 9", Session(ForeignMetadata("total probes=8\nunitsize=1\n") +
                                    "[tavrel]\noperator_period_us=1\nprescaler_code=9\ntimer_count=0\n",
                                full),
         "time base out of range", nullptr},
        {"16 channels", Session(ForeignMetadata("total probes=16\nsamplerate=1 MHz\nunitsize=2\n"), unit2), nullptr,
         nullptr, SAMPLE_COUNT, 16, unit2},
        {"analog channels", Session(ForeignMetadata("total probes=8\ntotal analog=2\nsamplerate=1 MHz\nunitsize=1\n"),
                                    full),
         nullptr, "left out 2 analog channel(s)", SAMPLE_COUNT, 8},
        {"more samples than a read-back",
         Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n"), full + full), nullptr, nullptr,
         2 * SAMPLE_COUNT, 8, full + full},
        {"fewer samples than a read-back",
         Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n"), "\x01\x02"), nullptr, nullptr, 2, 8,
         "\x01\x02"},
        {"zip bomb", Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n"), bomb), nullptr,
         nullptr, 16777216, 8, bomb},
        {"metadata bomb", Session(std::string(1024 * 1024, ' '), full), "'metadata' is larger than 65536 bytes",
         nullptr},
        {"name not UTF-8", Session(foreign + "probe2=\xff\n", full), nullptr,
         "channel D2's name is not valid UTF-8; read as D2", SAMPLE_COUNT, 8},
        {"name with a line break", Session(foreign + "probe2=a\\nb\n", full), nullptr,
         "channel D2's name holds a control character; read as D2", SAMPLE_COUNT, 8},
        {"bad CRC in the first sample", WithFlippedSample(foreign, full, 0), "damaged entry 'logic-1-1': CRC error",
         nullptr},
        {"bad CRC in the last sample", WithFlippedSample(foreign, full, SAMPLE_COUNT - 1),
         "damaged entry 'logic-1-1': CRC error", nullptr},
        {"bad CRC in the second read-back's worth", WithFlippedSample(foreign, full + full, SAMPLE_COUNT + 5),
         "damaged entry 'logic-1-1': CRC error", nullptr},
        // sigrok stops at the first missing chunk: what follows it would be lost without a word.
        {"a gap in the chunks",
         MakeZip({{"version", "2"}, {"metadata", foreign}, {"logic-1-1", full}, {"logic-1-3", full}}),
         "chunk 'logic-1-2' is missing, 'logic-1-3' follows it: the file is damaged", nullptr},
        {"a gap after many chunks",
         MakeZip({{"version", "2"}, {"metadata", foreign}, {"logic-1-1", full}, {"logic-1-2", full},
                  {"logic-1-3", full}, {"logic-1-10", full}}),
         "chunk 'logic-1-4' is missing, 'logic-1-10' follows it", nullptr},
        {"a name like a chunk that is none",
         MakeZip({{"version", "2"}, {"metadata", foreign}, {"logic-1-1", full}, {"logic-1-02", full},
                  {"logic-1-x", full}}),
         nullptr, nullptr, SAMPLE_COUNT, 8, full},
        // Sizes that wrap past 2^64 to a small sum would pass every bound and then unpack without end.
        {"chunk sizes past 2^64",
         CraftedZip({{"version", "2", 1}, {"metadata", foreign, foreign.size()},
                     {"logic-1-1", "x", UINT64_MAX - 1000, 12}, {"logic-1-2", "x", 5'000'001'000, 12}}),
         "damaged file: the sizes of its chunks add up to more than 2^64 bytes", nullptr},
        {"a size past 2^64 from deflate",
         CraftedZip({{"version", "2", 1}, {"metadata", foreign, foreign.size()},
                     {"logic-1-1", std::string(4000, 'x'), UINT64_MAX - 1000, 8}}),
         "damaged entry 'logic-1-1': it declares 18446744073709550615 bytes, more than its 4000 compressed bytes "
         "can hold", nullptr},
        {"a size beyond what deflate gives", WithDeclaredSize(Session(foreign, bomb), "logic-1-1", 0xF0000000u),
         "damaged entry 'logic-1-1': it declares 4026531840 bytes, more than its", nullptr},
        {"a stored entry larger than its bytes",
         WithDeclaredSize(MakeZip({{"version", "2"}, {"metadata", foreign}, {"logic-1-1", full}}, true), "logic-1-1",
                          SAMPLE_COUNT + 1),
         "damaged entry 'logic-1-1': it declares 32769 bytes but stores 32768", nullptr},
        {"more bytes than declared", WithDeclaredSize(Session(foreign, full), "logic-1-1", 1000),
         "damaged entry 'logic-1-1': more data than its size", nullptr},
        {"fewer bytes than declared",
         WithDeclaredSize(Session(foreign, SparseUnits(SAMPLE_COUNT, 1)), "logic-1-1", 2 * SAMPLE_COUNT),
         "damaged entry 'logic-1-1': 32768 of the 65536 bytes it declares", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LogicOpenResult r = DecodeLogicData(row.bytes, CaptureFormat::SigrokSession);
        if (row.error) {
            EXPECT_FALSE(r.data);
            EXPECT_NE(r.error.find(row.error), std::string::npos) << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos);
            continue;
        }
        ASSERT_TRUE(r.data) << r.error;
        if (row.warning) {
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_EQ(r.warnings[0].Text(), row.warning);
        } else {
            EXPECT_TRUE(r.warnings.empty()) << r.warnings[0].Text();
        }
        EXPECT_EQ(r.data->SampleCount(), row.samples);
        EXPECT_EQ(r.data->ChannelCount(), row.channels);
        if (!row.units.empty()) {
            EXPECT_TRUE(std::equal(row.units.begin(), row.units.end(), r.data->units.begin(), r.data->units.end(),
                                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
        }
    }
}

// What a streamed session hands on: every sample of its whole chunks, none of a damaged one. The
// decoder and the converter print or write what they are handed at once.
// A damaged chunk is found at its end: what came before it, whole, and then the error.
TEST(CaptureFiles, StreamedChunksEndWithTheirChecksumError)
{
    const std::string first(SAMPLE_COUNT, '\x11'), second(3 * SAMPLE_COUNT, '\x33');
    std::string bytes = MakeZip({{"version", "2"},
                                 {"metadata", ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n")},
                                 {"logic-1-1", first},
                                 {"logic-1-2", second}},
                                true);
    bytes[bytes.find(second) + second.size() - 1] ^= 0x04;
    TempFolder dir;
    WriteAll(dir / "c.sr", bytes);
    std::string handed;
    LogicStreamCallbacks to;
    to.shape = [](const LogicData&, std::uint64_t) { return true; };
    to.units = [&](std::span<const std::uint8_t> units) { return handed.append(units.begin(), units.end()), true; };
    const LogicOpenResult r = StreamLogicData(dir / "c.sr", to);
    EXPECT_EQ(r.error, "damaged entry 'logic-1-2': CRC error");
    EXPECT_TRUE(handed.starts_with(first) && handed.size() <= first.size() + second.size())
        << handed.size() << " bytes handed on";
}

TEST(CaptureFiles, WideAndShortSessionsKeepWhatTheySay)
{
    std::string unit2;
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        unit2 += {static_cast<char>(i), '\xAA'};
    const LogicOpenResult r = DecodeLogicData(
        Session(ForeignMetadata("total probes=16\nsamplerate=1 MHz\nunitsize=2\nprobe8=H\nprobe9=I\n"), unit2),
        CaptureFormat::SigrokSession);
    ASSERT_TRUE(r.data);
    ASSERT_EQ(r.data->unitSize, 2u);
    ASSERT_EQ(r.data->SampleCount(), static_cast<std::uint64_t>(SAMPLE_COUNT));
    // Channels 1-8 are the first byte of each unit, 9-16 the second.
    for (int i : {0, 1, 255, 32767}) {
        EXPECT_EQ(r.data->units[2 * i], static_cast<std::uint8_t>(i));
        EXPECT_EQ(r.data->units[2 * i + 1], 0xAA);
    }
    EXPECT_EQ(r.data->channelNames[7], "H");
    EXPECT_EQ(r.data->channelNames[8], "I");

    const LogicOpenResult few = DecodeLogicData(
        Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n"), "\x01\x02"), CaptureFormat::SigrokSession);
    ASSERT_TRUE(few.data);
    ASSERT_EQ(few.data->SampleCount(), 2u);
    EXPECT_EQ(few.data->units[0], 1);
    EXPECT_EQ(few.data->units[1], 2);
}

// The data of a file keeps the file's length, width and rate, whatever the window shows of it.
TEST(CaptureFiles, DataKeepsTheFilesLengthWidthAndRate)
{
    const std::string foreign = ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n");
    const LogicOpenResult few = DecodeLogicData(Session(foreign, "\x01\x02"), CaptureFormat::SigrokSession);
    ASSERT_TRUE(few.data) << few.error;
    EXPECT_EQ(few.data->SampleCount(), 2u);
    EXPECT_TRUE(few.warnings.empty());
    // As sigrok reads them: a session without samples is empty, a rate of 0 is none.
    const LogicOpenResult empty = DecodeLogicData(
        Session(ForeignMetadata("total probes=8\nsamplerate=0\nunitsize=1\n"), ""), CaptureFormat::SigrokSession);
    ASSERT_TRUE(empty.data) << empty.error;
    EXPECT_EQ(empty.data->SampleCount(), 0u);
    EXPECT_FALSE(empty.data->sampling);

    const LogicOpenResult vcd = DecodeLogicData(std::string(VCD_HEAD_FOR_DATA) + "#0\n1a\n#20\n0a\n#60\n", CaptureFormat::Vcd);
    ASSERT_TRUE(vcd.data) << vcd.error;
    EXPECT_EQ(vcd.data->SampleCount(), 3u);
    EXPECT_EQ(vcd.data->ChannelCount(), 2);

    // Without a rate: no rate in, none out, in every format; the CSV counts samples.
    LogicData data = *few.data;
    data.sampling.reset();
    TempFolder dir;
    for (CaptureFormat format : {CaptureFormat::SigrokSession, CaptureFormat::Vcd}) {
        const std::string path = dir / (std::string("c") + FormatExtension(format));
        ASSERT_TRUE(SaveLogicData(data, path, format).Ok());
        const LogicOpenResult back = OpenLogicData(path);
        ASSERT_TRUE(back.data) << back.error;
        EXPECT_EQ(*back.data, data) << path;
    }
    // Nor when its level never changes: the VCD then holds only its first and last timestamps.
    LogicData steady;
    steady.channelNames = DefaultChannelNameList(1);
    steady.units.assign(5, 1);
    const LogicOpenResult steadyBack = DecodeVcd(EncodeVcd(steady).bytes);
    ASSERT_TRUE(steadyBack.data) << steadyBack.error;
    EXPECT_EQ(*steadyBack.data, steady);
    ASSERT_TRUE(SaveLogicData(data, dir / "c.csv", CaptureFormat::Csv).Ok());
    // The session names none of its channels: they carry sigrok's names, their indices.
    EXPECT_EQ(ReadAll(dir / "c.csv"), "sample,0,1,2,3,4,5,6,7\n0,1,0,0,0,0,0,0,0\n1,0,1,0,0,0,0,0,0\n");

    // 65 1-bit signals: the first 64 are kept, every one of them in the window's data.
    std::string wide = "$timescale 1 us $end\n";
    for (int n = 0; n < 65; ++n)
        wide += "$var wire 1 s" + std::to_string(n) + " w" + std::to_string(n) + " $end\n";
    wide += "$enddefinitions $end\n#0\n1s63\n1s64\n#1\n0s63\n#2\n";
    const LogicOpenResult w = DecodeLogicData(wide, CaptureFormat::Vcd);
    ASSERT_TRUE(w.data) << w.error;
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_EQ(w.warnings[0].Text(), "kept the first 64 of 65 1-bit signals");
    EXPECT_EQ(w.data->unitSize, 8u);
    EXPECT_EQ(w.data->ChannelCount(), 64);
    EXPECT_TRUE(w.data->Level(0, 63));
    EXPECT_FALSE(w.data->Level(1, 63));
}

// Sessions of 3- to 8-byte units, longer than one chunk: every chunk holds whole units (a reader
// that takes a chunk at a time would otherwise split a sample), and every sample reads back.
TEST(CaptureFiles, SessionChunksHoldWholeUnits)
{
    TempFolder dir;
    for (const int channels : {17, 33, 41, 49, 57}) {
        SCOPED_TRACE(channels);
        LogicData data;
        data.channelNames = DefaultChannelNameList(channels);
        data.unitSize = UnitSizeFor(channels);
        const std::string units = SparseUnits((4 << 20) / data.unitSize + 1000, data.unitSize, channels);
        data.units.assign(units.begin(), units.end());
        const std::string path = dir / "wide.sr";
        ASSERT_TRUE(SaveLogicData(data, path, CaptureFormat::SigrokSession).Ok());
        zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
        ASSERT_NE(za, nullptr);
        std::uint64_t total = 0;
        int chunks = 0;
        zip_stat_t st;
        for (; zip_stat(za, ("logic-1-" + std::to_string(chunks + 1)).c_str(), 0, &st) == 0; ++chunks) {
            EXPECT_EQ(st.size % data.unitSize, 0u) << "chunk " << chunks + 1 << " of " << st.size << " bytes";
            total += st.size;
        }
        zip_close(za);
        EXPECT_EQ(chunks, 2);
        EXPECT_EQ(total, units.size());
        const LogicOpenResult back = OpenLogicData(path);
        ASSERT_TRUE(back.data) << back.error;
        EXPECT_TRUE(*back.data == data);
    }
}

// A file whose samples would not fit the bound is refused with one line before they are allocated.
TEST(CaptureFiles, SamplesBeyondTheBoundAreRefused)
{
    const LogicOpenResult vcd =
        DecodeLogicData(std::string(VCD_HEAD_FOR_DATA) + "#0\n1a\n#1\n0a\n#5000000000\n", CaptureFormat::Vcd);
    EXPECT_FALSE(vcd.data);
    EXPECT_EQ(vcd.error, "the file holds 5000000000 samples, more than the 4096 MiB of samples that are held");

    const std::string session =
        Session(ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n"), std::string(3 << 20, '\0'));
    const LogicOpenResult sr = DecodeSigrokSession(session, 2 << 20);
    EXPECT_FALSE(sr.data);
    EXPECT_EQ(sr.error, "the samples take more than 2 MiB, more than is held");
    EXPECT_TRUE(DecodeSigrokSession(session, 3 << 20).data);
}

// What a streamed file hands on, with the samples of repeated units laid out.
struct Streamed {
    LogicOpenResult read;
    std::vector<std::uint8_t> units;
    std::uint64_t samples = 0;
    int calls = 0;
};

Streamed StreamOf(const std::string& path, bool takesRepeats)
{
    Streamed s;
    std::size_t unitSize = 1;
    LogicStreamCallbacks to;
    to.shape = [&](const LogicData& shape, std::uint64_t) { return unitSize = shape.unitSize, true; };
    to.units = [&](std::span<const std::uint8_t> units) {
        ++s.calls;
        s.samples += units.size() / unitSize;
        if (s.units.size() < (4u << 20))
            s.units.insert(s.units.end(), units.begin(), units.end());
        return true;
    };
    if (takesRepeats)
        to.repeats = [&](std::span<const std::uint8_t> unit, std::uint64_t count) {
            ++s.calls;
            s.samples += count;
            for (std::uint64_t k = 0; k < count && s.units.size() < (4u << 20); ++k)
                s.units.insert(s.units.end(), unit.begin(), unit.end());
            return true;
        };
    s.read = StreamLogicData(path, to);
    return s;
}

// A VCD's samples come from its timestamps: streamed, a steady stretch is one repeated unit and
// the samples laid out are those of the file read whole, on the file's own grid or another tool's.
TEST(CaptureFiles, StreamedVcdGivesTheSamplesReadWhole)
{
    LogicData wide;
    wide.unitSize = 2;
    wide.channelNames = DefaultChannelNameList(16);
    for (int i = 0; i < 70000; ++i)
        for (const std::uint8_t b : {static_cast<std::uint8_t>(i / 9000), static_cast<std::uint8_t>(i % 7 == 0)})
            wide.units.push_back(b);
    wide.sampling = SamplingSetting{0.25, std::nullopt};
    struct Row {
        const char* name;
        std::string text;
    } rows[] = {
        {"another tool's, step 3", std::string(VCD_HEAD_FOR_DATA) + "#0\n1a\n#3\n0a\n1b\n#9\n1a\n#30\n"},
        {"long steady stretches", std::string(VCD_HEAD_FOR_DATA) + "#0\n1a\n#10000\n0a\n#10001\n1b\n#250000\n"},
        {"no trailing time", std::string(VCD_HEAD_FOR_DATA) + "#0\n1a\n#20000\n0a\n#40000\n1a\n"},
        {"own grid of 4/6 us", EncodeVcd(EmulatorCapture({1, 3}, 0.66)).bytes},
        {"own, 16 channels", EncodeVcd(wide).bytes},
    };
    TempFolder dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteAll(dir / "f.vcd", row.text);
        const LogicOpenResult whole = OpenLogicData(dir / "f.vcd");
        ASSERT_TRUE(whole.data) << whole.error;
        for (const bool takesRepeats : {false, true}) {
            const Streamed streamed = StreamOf(dir / "f.vcd", takesRepeats);
            ASSERT_TRUE(streamed.read.Ok()) << streamed.read.error;
            EXPECT_EQ(streamed.samples, whole.data->SampleCount());
            EXPECT_TRUE(streamed.units == whole.data->units) << takesRepeats;
        }
    }
    EXPECT_TRUE(OpenLogicData(dir / "f.vcd").data->units == wide.units);
}

// 87 bytes of VCD stand for 4294967000 samples: counted at once, and held only where memory has
// room for them, else refused with one line before anything is allocated.
TEST(CaptureFiles, FewTimestampsForManySamples)
{
    TempFolder dir;
    const std::string path = dir / "long.vcd";
    WriteAll(path, "$timescale 1 ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 1! #1 0! #4294967000\n");
    const Streamed counted = StreamOf(path, true);
    ASSERT_TRUE(counted.read.Ok()) << counted.read.error;
    EXPECT_EQ(counted.samples, 4294967000u);
    EXPECT_LE(counted.calls, 3);

    const LogicOpenResult held = OpenLogicData(path, {.memory = 64 << 20});
    EXPECT_FALSE(held.data);
    EXPECT_EQ(held.error, "the samples take 4096 MiB, more than the 64 MiB of memory free for them now");
    const LogicOpenResult window = OpenLogicData(path, {.samples = 2147483647});
    EXPECT_EQ(window.samplesOverLimit, 4294967000u);

    // Past the bound on samples a VCD is refused however it is read.
    WriteAll(path, std::string(VCD_HEAD_FOR_DATA) + "#0\n1a\n#1\n0a\n#5000000000\n");
    EXPECT_EQ(StreamOf(path, true).read.error,
              "the file holds 5000000000 samples, more than the 4096 MiB of samples that are held");
}

// Every timestamp of a VCD passed through `change`.
std::string RetimedVcd(const std::string& vcd, const std::function<std::int64_t(std::int64_t)>& change)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < vcd.size()) {
        const std::size_t eol = vcd.find('\n', pos);
        const std::string line = vcd.substr(pos, eol - pos);
        out += line[0] == '#' ? "#" + std::to_string(change(std::stoll(line.substr(1)))) : line;
        out += '\n';
        pos = eol + 1;
    }
    return out;
}

int Transitions(const std::vector<std::uint8_t>& samples)
{
    int count = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        count += std::popcount(static_cast<unsigned>(samples[i] ^ samples[i - 1]));
    return count;
}

// An own VCD whose timestamps were moved or stretched since: read by its timestamps, never by a
// period that they contradict.
TEST(CaptureFiles, OwnVcdIsReadByItsTimestamps)
{
    for (const TimeBase tb : {TimeBase{1, 3}, TimeBase{1, 5}}) {
        SCOPED_TRACE(int{tb.timerCount});
        const LogicData c = EmulatorCapture(tb, 0.66);
        const std::string vcd = EncodeVcd(c).bytes;

        // All shifted: the same samples on the same period, from the first timestamp.
        const LogicOpenResult shifted =
            DecodeLogicData(RetimedVcd(vcd, [](std::int64_t t) { return t + 1000; }), CaptureFormat::Vcd);
        ASSERT_TRUE(shifted.data) << shifted.error;
        EXPECT_EQ(Transitions(shifted.data->units), Transitions(c.units));
        EXPECT_EQ(shifted.data->units, c.units);
        EXPECT_EQ(shifted.data->sampling, c.sampling);
        EXPECT_TRUE(shifted.warnings.empty());
    }
    // Stretched to twice the time, off the grid of 4/6 µs: read by the timestamps, with a warning.
    const LogicData c = EmulatorCapture({1, 3}, 0.66);
    const LogicOpenResult stretched =
        DecodeLogicData(RetimedVcd(EncodeVcd(c).bytes, [](std::int64_t t) { return 2 * t; }), CaptureFormat::Vcd);
    ASSERT_TRUE(stretched.data) << stretched.error;
    EXPECT_EQ(stretched.data->sampling, (SamplingSetting{0.002, std::nullopt}));
    ASSERT_FALSE(stretched.warnings.empty());
    EXPECT_EQ(stretched.warnings[0].Text(),
              "the timestamps disagree with the file's own sample period of 0.666667 us; read by the timestamps at "
              "0.002 us");
}

const char* VCD_HEAD = "$timescale 10 ns $end\n$scope module top $end\n$var wire 1 a clk $end\n"
                       "$var wire 1 b data $end\n$upscope $end\n$enddefinitions $end\n";

// Other tools' VCD and bad VCD: refused with a reason, or read whole, every sample and 1-bit signal
// up to the 64 a unit holds, with a warning for what was left out or changed.
TEST(CaptureFiles, HostileAndForeignVcd)
{
    std::string nineWires = "$timescale 1 us $end\n";
    for (int n = 0; n < 9; ++n)
        nineWires += "$var wire 1 " + std::string(1, static_cast<char>('a' + n)) + " w" + std::to_string(n) + " $end\n";
    nineWires += "$enddefinitions $end\n#0\n1a\n1i\n#1\n0a\n#32768\n";
    struct Row {
        const char* name;
        std::string text;
        const char* error;
        const char* warning;
        // What a file that opens holds, all of it.
        std::uint64_t samples = 0;
        int channels = 0;
    } rows[] = {
        {"foreign", std::string(VCD_HEAD) + "#0\n1a\n0b\n#20\n0a\n#50\n1b\n#60\n", nullptr, nullptr, 6, 2},
        {"dumpvars", std::string(VCD_HEAD) + "$dumpvars\n#0\n1a\n0b\n$end\n#10\n0a\n#327680\n", nullptr, nullptr,
         SAMPLE_COUNT, 2},
        {"empty", "", "no $enddefinitions", nullptr},
        {"garbage", "hello world", "unexpected 'hello' in the header", nullptr},
        {"binary", std::string("\x00\x01\x02", 3), "unexpected", nullptr},
        {"unknown timescale", "$timescale 3 ns $end\n$var wire 1 a x $end\n$enddefinitions $end\n#0\n1a\n",
         "unknown timescale '3ns'", nullptr},
        {"timescale unit", "$timescale 1 furlong $end\n$var wire 1 a x $end\n$enddefinitions $end\n#0\n1a\n",
         "unknown timescale", nullptr},
        {"no timescale", "$var wire 1 a x $end\n$enddefinitions $end\n#0\n1a\n#1\n", "no $timescale", nullptr},
        {"no end", "$timescale 1 ns", "has no $end", nullptr},
        {"no signals", "$timescale 1 ns $end\n$enddefinitions $end\n#0\n", "no 1-bit signals", nullptr},
        {"no timestamps", std::string(VCD_HEAD), "no timestamps", nullptr},
        {"backwards", std::string(VCD_HEAD) + "#10\n1a\n#5\n", "timestamps go backwards", nullptr},
        {"huge timestamp", std::string(VCD_HEAD) + "#0\n1a\n#99999999999999999999\n", "bad timestamp", nullptr},
        {"change before time", std::string(VCD_HEAD) + "1a\n#0\n", "before the first timestamp", nullptr},
        {"garbage in changes", std::string(VCD_HEAD) + "#0\n1a\n%%%\n", "unexpected '%%%' in the value changes",
         nullptr},
        {"nine wires", nineWires, nullptr, nullptr, SAMPLE_COUNT, 9},
        {"vector", "$timescale 1 us $end\n$var wire 1 a x $end\n$var wire 8 v bus $end\n$enddefinitions $end\n"
                   "#0\n1a\nb1010 v\n#1\n0a\n#32768\n",
         nullptr, "left out 1 signal(s) wider than 1 bit", SAMPLE_COUNT, 1},
        {"undefined", std::string(VCD_HEAD) + "#0\nxa\n#10\n1a\n#327680\n", nullptr, "undefined levels (x, z) read as 0",
         SAMPLE_COUNT, 2},
        {"longer than a read-back", std::string(VCD_HEAD) + "#0\n1a\n#1\n0a\n#1000000\n", nullptr, nullptr, 1000000, 2},
        {"name with $end",
         "$timescale 1 us $end\n$var wire 1 a x$endy $end\n$enddefinitions $end\n#0\n1a\n#1\n0a\n#32768\n",
         nullptr, "channel D1's name holds \"$end\", which ends a definition in a VCD; read as D1", SAMPLE_COUNT, 1},
        {"name too long", "$timescale 1 us $end\n$var wire 1 a " + std::string(300, 'n') +
                              " $end\n$enddefinitions $end\n#0\n1a\n#1\n0a\n#32768\n",
         nullptr, "channel D1's name is longer than 256 bytes; read as D1", SAMPLE_COUNT, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LogicOpenResult r = DecodeLogicData(row.text, CaptureFormat::Vcd);
        if (row.error) {
            EXPECT_FALSE(r.data);
            EXPECT_NE(r.error.find(row.error), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.data) << r.error;
        if (row.warning) {
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_EQ(r.warnings[0].Text(), row.warning);
        } else {
            EXPECT_TRUE(r.warnings.empty()) << r.warnings[0].Text();
        }
        EXPECT_EQ(r.data->SampleCount(), row.samples);
        EXPECT_EQ(r.data->ChannelCount(), row.channels);
    }
    // Nine wires: the ninth is a channel of its own, in the second byte of each unit.
    const LogicOpenResult nine = DecodeLogicData(nineWires, CaptureFormat::Vcd);
    ASSERT_TRUE(nine.data) << nine.error;
    EXPECT_EQ(nine.data->unitSize, 2u);
    EXPECT_EQ(nine.data->channelNames[8], "w8");
    EXPECT_TRUE(nine.data->Level(0, 0) && nine.data->Level(0, 8));
    EXPECT_TRUE(!nine.data->Level(1, 0) && nine.data->Level(SAMPLE_COUNT - 1, 8));
    // The foreign file: steps of 10 units of 10 ns, so a period of 0.1 µs; the levels at each step.
    const LogicOpenResult r =
        DecodeLogicData(std::string(VCD_HEAD) + "#0\n1a\n0b\n#20\n0a\n#50\n1b\n#60\n", CaptureFormat::Vcd);
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->sampling, (SamplingSetting{0.1, std::nullopt}));
    EXPECT_EQ(r.data->channelNames[0], "clk");
    EXPECT_EQ(r.data->channelNames[1], "data");
    const std::uint8_t expected[] = {1, 1, 0, 0, 0, 2};
    ASSERT_EQ(r.data->SampleCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(r.data->units[i], expected[i]) << i;
}

TEST(CaptureFiles, OpenNamesWhatIsWrong)
{
    TempFolder dir;
    EXPECT_NE(OpenLogicData(dir / "missing.sr").error.find("No such file"), std::string::npos);
    EXPECT_NE(OpenLogicData(dir / "missing.vcd").error.find("No such file"), std::string::npos);
    WriteAll(dir / "notes.txt", "just text");
    EXPECT_EQ(OpenLogicData(dir / "notes.txt").error, "not a sigrok session (.sr) or VCD file");
    // A session under another name is still recognised.
    ASSERT_TRUE(SaveLogicData(EmulatorCapture(), dir / "c.sr", CaptureFormat::SigrokSession).Ok());
    std::filesystem::rename(dir / "c.sr", dir / "capture.zip");
    EXPECT_TRUE(OpenLogicData(dir / "capture.zip").data);
}

// A named pipe, a device or a folder is refused at once, whatever its name: nothing waits for a
// writer that may never come.
TEST(CaptureFiles, OnlyRegularFilesAreOpened)
{
    TempFolder dir;
    for (const char* name : {"pipe.sr", "pipe.vcd", "pipe"})
        ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path / "folder.sr");
    struct Row {
        std::string path;
        std::string error;
    } rows[] = {
        {dir / "pipe.sr", "not a regular file: a named pipe"},
        {dir / "pipe.vcd", "not a regular file: a named pipe"},
        {dir / "pipe", "not a regular file: a named pipe"},
        {"/dev/null", "not a regular file: a device"},
        {dir / "folder.sr", "not a regular file: a folder"},
    };
    for (const Row& row : rows) {
        auto opening = std::async(std::launch::async, [&] { return OpenLogicData(row.path); });
        if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << row.path << " waits for a writer";
            const int writer = ::open(row.path.c_str(), O_WRONLY);  // lets the reader go
            opening.wait();
            ::close(writer);
            continue;
        }
        EXPECT_EQ(opening.get().error, row.error) << row.path;
    }
}

// --- atomic writes ---

std::size_t writeCalls = 0;
// A disk that fills up after the first 1000 bytes.
ssize_t FullAfter1000(int fd, const void* data, std::size_t size)
{
    ++writeCalls;
    static thread_local std::size_t written = 0;
    if (writeCalls == 1)
        written = 0;
    if (written >= 1000) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t n = std::min(size, 1000 - written);
    written += n;
    return ::write(fd, data, n);
}

TEST(AtomicWrite, FullDiskLeavesTheOldFileAndNoLeftover)
{
    TempFolder dir;
    const std::string path = dir / "c.sr";
    WriteAll(path, "the old capture");
    writeCalls = 0;
    const SaveResult r = WriteFileAtomically(path, std::string(5000, 'x'), {true, &FullAfter1000});
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.error, "cannot write: No space left on device");
    EXPECT_GT(writeCalls, 1u);
    EXPECT_EQ(ReadAll(path), "the old capture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(AtomicWrite, ReplacesWholeAndKeepsPermissionsOfANewFile)
{
    TempFolder dir;
    const std::string path = dir / "c.vcd";
    WriteAll(path, std::string(100000, 'o'));
    ASSERT_TRUE(SaveLogicData(EmulatorCapture(), path, CaptureFormat::Vcd).Ok());
    EXPECT_TRUE(ReadAll(path).starts_with("$version"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

// An overwritten file keeps its permission bits: a private capture stays private.
TEST(AtomicWrite, OverwriteKeepsThePermissionBits)
{
    TempFolder dir;
    for (const mode_t mode : {0600, 0640, 0755}) {
        const std::string path = dir / ("c" + std::to_string(mode) + ".sr");
        ASSERT_TRUE(SaveLogicData(EmulatorCapture(), path, CaptureFormat::SigrokSession).Ok());
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(SaveLogicData(EmulatorCapture({1, 3}), path, CaptureFormat::SigrokSession).Ok());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << path;
    }
}

// Any name the file system takes can be saved under, up to its limit of 255 bytes.
TEST(AtomicWrite, NamesUpToTheFileSystemsLimit)
{
    TempFolder dir;
    for (const std::size_t length : {247u, 248u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".vcd";
        const SaveResult r = SaveLogicData(EmulatorCapture(), dir / name, CaptureFormat::Vcd);
        EXPECT_TRUE(r.Ok()) << length << ": " << r.error;
        EXPECT_TRUE(OpenLogicData(dir / name).data) << length;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 3);
}

TEST(AtomicWrite, UnwritableFolders)
{
    TempFolder dir;
    // A folder that does not exist, and a folder no one may write into: /proc refuses new
    // files even to root, and a mode-0555 folder refuses them to everyone else.
    std::filesystem::create_directory(dir.path / "ro");
    std::filesystem::permissions(dir.path / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string readOnly = ::geteuid() == 0 ? "/proc/tavrel-test.sr" : dir / "ro/c.sr";
    for (const std::string& path : {dir / "missing/c.sr", readOnly}) {
        const SaveResult r = SaveLogicData(EmulatorCapture(), path, CaptureFormat::SigrokSession);
        EXPECT_FALSE(r.Ok()) << path;
        EXPECT_TRUE(r.error.starts_with("cannot create a file in its folder: ")) << r.error;
    }
    // Over an existing file in a folder that became read-only: the file stays as it was.
    std::filesystem::permissions(dir.path / "ro", std::filesystem::perms::owner_all);
    WriteAll(dir / "ro/c.sr", "old");
    std::filesystem::permissions(dir.path / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_FALSE(SaveLogicData(EmulatorCapture(), dir / "ro/c.sr", CaptureFormat::SigrokSession).Ok());
        EXPECT_EQ(ReadAll(dir / "ro/c.sr"), "old");
    }
}

}  // namespace

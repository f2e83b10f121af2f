// The capture history: names, what is kept, the listing, and the file commands of the
// window driven with the recording window and the emulated analyzer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "CaptureFileCommands.h"
#include "AtomicFile.h"
#include "tests/TestRig.h"
#include "tests/storage/StorageFixtures.h"

namespace {

using std::chrono::system_clock;

// Builds a fixed instant from a base count of seconds plus small offsets, so tests name instants
// by second and millisecond; At(2, 250) is the base plus 2 s and 250 ms, and a negative second
// such as At(-100) lands before every other instant the tests use.
system_clock::time_point At(int second, int ms = 0)
{
    return system_clock::time_point(std::chrono::seconds(1'765'789'000 + second) + std::chrono::milliseconds(ms));
}

// Lists every entry directly inside the folder, including folders and symbolic links, without
// descending; sorting makes the comparisons independent of directory order.
std::vector<std::string> FileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CaptureHistory, DefaultFolderFollowsXdg)
{
    // The variable is process-wide, so the caller's value is kept and put back at the end; an
    // unset variable and an empty one are both restored as unset.
    const std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data/x", 1);
    // An absolute XDG_DATA_HOME is used as it stands, with the program's own subfolders appended.
    EXPECT_EQ(CaptureHistory::DefaultFolder(), "/data/x/tavrel/captures");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/op", 1);
    // With XDG_DATA_HOME unset, the folder falls back to HOME plus .local/share.
    EXPECT_EQ(CaptureHistory::DefaultFolder(), "/home/op/.local/share/tavrel/captures");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    EXPECT_EQ(CaptureHistory::DefaultFolder(), "/home/op/.local/share/tavrel/captures");
    // Neither: no history, rather than a folder in /tmp that every user shares.
    const std::string home = std::getenv("HOME");
    ::unsetenv("HOME");
    // With neither variable set, the default folder is the empty string.
    EXPECT_EQ(CaptureHistory::DefaultFolder(), "");
    // A history built on the empty folder reports itself disabled.
    EXPECT_FALSE(CaptureHistory(CaptureHistory::DefaultFolder()).Enabled());
    ::setenv("HOME", home.c_str(), 1);
    if (!saved.empty())
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// With room for three, five captures are kept: the two oldest go, the file with the same time gets
// a suffix instead of overwriting, and notes.sr, which the history did not write, is neither
// counted nor removed.
TEST(CaptureHistory, NamesByTimeKeepsTheNewestAndLeavesOtherFilesAlone)
{
    TempFolder dir;
    const std::string folder = dir / "captures";
    CaptureHistory history(folder, 3);
    // The folder is made by the test only so that notes.sr can be placed there before any capture
    // is kept.
    std::filesystem::create_directories(folder);
    WriteAll(folder + "/notes.sr", "mine");
    LogicData c = EmulatorCapture();
    for (int s : {0, 1, 2, 3}) {
        c.readBackAt = At(s, 250);
        ASSERT_TRUE(history.Keep(c).Ok());
    }
    // A second capture in the same millisecond as the one before must not replace it, so its name
    // takes the suffix "-2".
    c.readBackAt = At(3, 250);  // the same millisecond again
    ASSERT_TRUE(history.Keep(c).Ok());

    const std::string s2 = HistoryFileStem(At(2, 250)), s3 = HistoryFileStem(At(3, 250));
    // In the sorted names, "-" sorts before ".", which puts the suffixed file ahead of the plain
    // one with the same stem.
    EXPECT_EQ(FileNames(folder), (std::vector<std::string>{s2 + ".sr", s3 + "-2.sr", s3 + ".sr", "notes.sr"}));
    std::string shape = s2;
    // Every digit becomes 'd', but the last three characters are taken from the real stem, so the
    // check fixes both the date and time layout and the millisecond part, here "250".
    std::replace_if(shape.begin(), shape.end(), [](char ch) { return ch >= '0' && ch <= '9'; }, 'd');
    EXPECT_EQ(shape.substr(0, shape.size() - 3) + s2.substr(s2.size() - 3), "dddd-dd-dd_dd-dd-dd-250") << s2;

    // The listing is newest first: the suffixed capture kept last comes first, and the one from
    // second 2 comes last, with its time, sample period and channel names read back from the file.
    const std::vector<HistoryEntry> list = history.List();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::filesystem::path(list[0].path).filename(), s3 + "-2.sr");
    EXPECT_EQ(std::filesystem::path(list[2].path).filename(), s2 + ".sr");
    EXPECT_EQ(list[2].readBackAt, At(2, 250));
    EXPECT_EQ(list[2].periodUs, 1.0);
    EXPECT_EQ(list[2].channelNames, FirstChannelNames(c));
    const std::string text = HistoryEntryText(list[2]);
    // The entry's text shows the 1 µs period followed by the channel names.
    EXPECT_NE(text.find("  1 us  CLK SQ RX PWM C0 C1 C2 slow line"), std::string::npos) << text;
}

// Without a limit the history holds 100: after 103 captures at seconds 0 to 102, the first three
// are removed, so the smallest name is the one from second 3.
TEST(CaptureHistory, KeepsOneHundredByDefault)
{
    TempFolder dir;
    // The folder does not exist yet; keeping the first capture has to create it.
    CaptureHistory history(dir / "h");
    LogicData c = EmulatorCapture();
    for (int s = 0; s < 103; ++s) {
        c.readBackAt = At(s);
        ASSERT_TRUE(history.Keep(c).Ok());
    }
    const auto names = FileNames(dir.path / "h");
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), HistoryFileStem(At(3)) + ".sr");
}

// Sets both access and modification time to whole seconds before now, and a negative count sets
// them in the future; AT_SYMLINK_NOFOLLOW changes a link's own times and leaves its target alone.
// The ASSERT only leaves this helper, not the test.
void SetWritten(const std::string& path, int secondsAgo)
{
    const timespec now = {std::time(nullptr) - secondsAgo, 0};
    const timespec times[2] = {now, now};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Files named in the future (a clock that was wrong) are not newer for it: what was written last
// stays, and the capture just kept is never the one removed.
TEST(CaptureHistory, KeepsTheNewestByWhenTheyWereWritten)
{
    TempFolder dir;
    const std::string folder = dir / "h";
    CaptureHistory history(folder, 3);
    LogicData c = EmulatorCapture();
    // About fifty years ahead, so these names sort after any capture named at the present time.
    const auto future = system_clock::now() + std::chrono::hours(24 * 365 * 50);
    std::vector<std::string> old;
    for (int n = 0; n < 3; ++n) {
        c.readBackAt = future + std::chrono::seconds(n);
        ASSERT_TRUE(history.Keep(c).Ok());
        old.push_back(folder + "/" + HistoryFileStem(*c.readBackAt) + ".sr");
        // Each file is back-dated right after it is kept, before the next Keep prunes; the
        // one-hour ages fall by a second per file, so old[0] is the oldest written.
        SetWritten(old.back(), 3600 - n);
    }
    std::vector<std::string> now;
    for (int n = 0; n < 2; ++n) {
        c.readBackAt = At(n);
        ASSERT_TRUE(history.Keep(c).Ok());
        now.push_back(folder + "/" + HistoryFileStem(*c.readBackAt) + ".sr");
        SetWritten(now.back(), 60 - n);
    }
    // Each of the two present-time captures pushed out the oldest-written file, old[0] and then
    // old[1], even though their names sort last.
    EXPECT_TRUE(std::filesystem::exists(now[0]));
    EXPECT_TRUE(std::filesystem::exists(now[1]));
    EXPECT_TRUE(std::filesystem::exists(old[2]));
    EXPECT_FALSE(std::filesystem::exists(old[0]));
    EXPECT_FALSE(std::filesystem::exists(old[1]));
    const std::vector<HistoryEntry> list = history.List();
    ASSERT_EQ(list.size(), 3u);
    // The listing also orders by write time: now[1], written 59 seconds ago, is newest, and
    // old[2], written about an hour ago, is oldest.
    EXPECT_EQ(list[0].path, now[1]);
    EXPECT_EQ(list[2].path, old[2]);

    // The clock was set back: every file seems written after the next one, which still stays.
    for (const std::string& path : {now[0], now[1], old[2]})
        SetWritten(path, -3600);
    // All three remaining files now seem written an hour after this capture, yet the capture just
    // kept stays and the folder still holds three.
    c.readBackAt = At(10);
    ASSERT_TRUE(history.Keep(c).Ok());
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + HistoryFileStem(At(10)) + ".sr"));
    EXPECT_EQ(FileNames(folder).size(), 3u);
}

// What looks like a history file by its name but is not one this program wrote, a symbolic link
// or a folder, is never removed, however old.
TEST(CaptureHistory, RemovesOnlyItsOwnRegularFiles)
{
    TempFolder dir;
    const std::string folder = dir / "h";
    std::filesystem::create_directories(folder);
    LogicData c = EmulatorCapture();
    const std::string outside = dir / "outside.sr";
    // The file outside the folder is a real session file, so the link points at something that
    // reads as a capture.
    ASSERT_TRUE(SaveLogicData(c, outside, CaptureFormat::SigrokSession).Ok());
    // Names from second -100 sort before every capture kept below, and each of these entries is
    // also dated two hours back, so by name and by time alike they would be removed first.
    const std::string stem = HistoryFileStem(At(-100));
    const std::string link = folder + "/" + stem + "-2.sr", foreign = folder + "/" + stem + "-3.sr",
                      sub = folder + "/" + stem + "-4.sr", notZip = folder + "/" + stem + "-5.sr";
    std::filesystem::create_symlink(outside, link);
    WriteAll(foreign, MakeZip({{"version", "2"},
                               {"metadata", ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n")},
                               {"logic-1-1", std::string(100, '\1')}}));
    std::filesystem::create_directories(sub);
    WriteAll(notZip, "notes");
    for (const std::string& path : {link, foreign, sub, notZip})
        SetWritten(path, 7200);

    // With room for two and four captures kept, two of the program's own files are removed and the
    // four planted entries stay, six names in all.
    CaptureHistory history(folder, 2);
    for (int s = 0; s < 4; ++s) {
        c.readBackAt = At(s);
        ASSERT_TRUE(history.Keep(c).Ok());
    }
    for (const std::string& path : {link, foreign, sub, notZip})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(FileNames(folder).size(), 4u + 2u);
}

// --- the window's file commands ---

struct FilesRig : TestRig {
    // Declared before files so that the folder exists when the history is built from it, and is
    // still there while files is destroyed.
    TempFolder dir;
    CaptureFileCommands files{window, logic.screen, logic.view, CaptureHistory(dir / "history")};

    // One whole read-back: start, let the rig's clock run, read the data back, then hand the
    // recording to the history.
    void ReadBack()
    {
        logic.capture.Start();
        clock.Advance(1'000'000);
        logic.capture.ReadBack();
        files.KeepReadBack();
    }
};

TEST(CaptureFileCommands, ReadBackIsKeptAndOpensAgainAfterARestart)
{
    TempFolder data;
    LogicData taken;
    {
        TestRig rig;
        // The first program run lives only in this block; the data folder outlives it and is
        // reused by the second run.
        CaptureFileCommands files(rig.window, rig.logic.screen, rig.logic.view, CaptureHistory(data / "history"));
        ASSERT_TRUE(rig.Connect());
        rig.window.notes[2] = "RX";
        rig.logic.capture.Start();
        rig.clock.Advance(1'000'000);
        rig.logic.capture.ReadBack();
        files.KeepReadBack();
        // The recording is copied out before this rig is destroyed, so the reopened file can be
        // compared with it.
        taken = rig.logic.screen.Recording();
        // A capture kept without trouble adds nothing to the log.
        EXPECT_EQ(rig.window.log, std::vector<std::string>{});
    }
    // The program starts again on the same data folder.
    TestRig rig;
    CaptureFileCommands files(rig.window, rig.logic.screen, rig.logic.view, CaptureHistory(data / "history"));
    const auto recent = files.Recent();
    ASSERT_EQ(recent.size(), 1u);
    // The note on channel 2 was stored with the capture and is listed after the restart.
    EXPECT_EQ(recent[0].channelNames[2], "RX");
    ASSERT_TRUE(files.Open(recent[0].path));
    EXPECT_EQ(rig.logic.screen.Recording().units, taken.units);
    EXPECT_EQ(rig.logic.screen.Recording().sampling, taken.sampling);
    // Opening puts the stored names back into the window's notes, and a channel without a name
    // stays empty.
    EXPECT_EQ(rig.window.notes[2], "RX");
    EXPECT_EQ(rig.window.notes[0], "");
}

TEST(CaptureFileCommands, FailedChunksAreKeptAndRecorded)
{
    FilesRig rig;
    ASSERT_TRUE(rig.Connect());
    // Scripted replies for the chunk-read requests make this read-back end with two failed chunks.
    rig.analyzer.ScriptReplies(REQ_READ_CHUNK, {{-110, false}, {10, true}});
    rig.ReadBack();
    const auto recent = rig.files.Recent();
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_FALSE(recent[0].complete);
    const LogicOpenResult r = OpenLogicData(recent[0].path);
    ASSERT_TRUE(r.data);
    // The failed chunks are written into the kept file and read back unchanged.
    EXPECT_EQ(r.data->failedChunks, rig.logic.screen.Recording().failedChunks);
    EXPECT_EQ(r.data->failedChunks.size(), 2u);
}

// Whatever arrived is kept, however the read-back ended; only one that brought nothing is not.
TEST(CaptureFileCommands, ReadBackIsKeptWhenAnyChunkArrived)
{
    struct Row {
        const char* name;
        std::vector<InjectedReply> chunkReplies;
        // Counts chunk requests from the start of the read-back, not from the first request the
        // rig ever sent.
        int unplugAtChunk;  // -1: stays plugged in
        // Chunks that never arrived: unplugged at chunk 80 leaves READ_CHUNK_COUNT - 80 missing,
        // and unplugged at chunk 0 leaves all of them missing, which is the one row not kept.
        std::size_t failed;
        bool kept;
    };
    const Row rows[] = {
        {"one chunk timed out", {{-ETIMEDOUT, false}}, -1, 1, true},
        {"one chunk stalled", {{200, true}, {-EPIPE, false}}, -1, 1, true},
        {"unplugged midway", {}, 80, READ_CHUNK_COUNT - 80, true},
        {"unplugged at the last chunk", {}, READ_CHUNK_COUNT - 1, 1, true},
        {"unplugged before the first chunk", {}, 0, READ_CHUNK_COUNT, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh rig and so an empty history folder.
        FilesRig rig;
        ASSERT_TRUE(rig.Connect());
        rig.analyzer.ScriptReplies(REQ_READ_CHUNK, row.chunkReplies);
        rig.logic.capture.Start();
        rig.clock.Advance(1'000'000);
        if (row.unplugAtChunk >= 0)
            rig.analyzer.UnplugAt(rig.analyzer.RequestCount() + static_cast<std::size_t>(row.unplugAtChunk));
        rig.logic.capture.ReadBack();
        rig.files.KeepReadBack();
        EXPECT_EQ(rig.logic.screen.Recording().failedChunks.size(), row.failed);
        const auto recent = rig.files.Recent();
        ASSERT_EQ(recent.size(), row.kept ? 1u : 0u);
        if (row.kept) {
            EXPECT_FALSE(recent[0].complete);
            const LogicOpenResult r = OpenLogicData(recent[0].path);
            ASSERT_TRUE(r.data);
            EXPECT_EQ(r.data->failedChunks, rig.logic.screen.Recording().failedChunks);
        }
    }
}

TEST(CaptureFileCommands, ReadBackWithoutAnalyzerIsNotKept)
{
    FilesRig rig;
    // Without Connect the read-back has no analyzer and brings nothing, so nothing is kept.
    rig.logic.capture.ReadBack();
    rig.files.KeepReadBack();
    EXPECT_TRUE(rig.files.Recent().empty());
}

TEST(CaptureFileCommands, HistoryFailureIsOneLogLineOnly)
{
    FilesRig rig;
    // A plain file where the history's parent folder should be makes the folder impossible to
    // create.
    WriteAll(rig.dir / "blocker", "a file where the folder should be");
    // A second command object uses the blocked folder; the rig's own files object is not involved.
    CaptureFileCommands files(rig.window, rig.logic.screen, rig.logic.view, CaptureHistory(rig.dir / "blocker/h"));
    ASSERT_TRUE(rig.Connect());
    rig.logic.capture.Start();
    rig.clock.Advance(1'000'000);
    rig.logic.capture.ReadBack();
    const LogicData before = rig.logic.screen.Recording();
    files.KeepReadBack();
    ASSERT_EQ(rig.window.log.size(), 1u);
    EXPECT_TRUE(rig.window.log[0].starts_with(LOG_HISTORY_FAILED)) << rig.window.log[0];
    EXPECT_TRUE(rig.window.messages.empty());
    // The failure is reported in the log only, with no message, and the recording on screen is
    // left as it was.
    EXPECT_TRUE(rig.logic.screen.Recording() == before);
}

TEST(CaptureFileCommands, WithoutHistoryFolderOneLineSaysSo)
{
    TestRig rig;
    CaptureFileCommands files(rig.window, rig.logic.screen, rig.logic.view, CaptureHistory(""));
    ASSERT_TRUE(rig.Connect());
    for (int n = 0; n < 2; ++n) {
        rig.logic.capture.Start();
        rig.clock.Advance(1'000'000);
        rig.logic.capture.ReadBack();
        files.KeepReadBack();
    }
    // Two read-backs without a folder still produce the notice only once.
    EXPECT_EQ(std::count(rig.window.log.begin(), rig.window.log.end(), std::string(LOG_HISTORY_OFF)), 1);
    EXPECT_TRUE(files.Recent().empty());
    EXPECT_TRUE(rig.window.messages.empty());
}

TEST(CaptureFileCommands, SaveAndOpen)
{
    FilesRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.ReadBack();
    rig.window.notes[0] = "CLK";
    const std::string path = rig.dir / "mine.sr";
    ASSERT_TRUE(rig.files.Save(path, CaptureFormat::SigrokSession));
    EXPECT_EQ(rig.window.log.back(), LOG_SAVED + path);
    const LogicData saved = rig.logic.screen.Recording();

    // Another capture on screen, then the file opened: the saved one is back, names and all.
    rig.logic.screen.ShowRecording(std::make_shared<const LogicData>(ReadBackData(SampleArray{})));
    rig.window.notes[0] = "";
    rig.window.canvas.ops.clear();
    ASSERT_TRUE(rig.files.Open(path));
    EXPECT_EQ(rig.logic.screen.Recording().units, saved.units);
    EXPECT_EQ(rig.logic.screen.Recording().channelNames[0], "CLK");
    EXPECT_EQ(rig.window.notes[0], "CLK");
    // Opening redraws the window, which leaves operations in the canvas record.
    EXPECT_FALSE(rig.window.canvas.ops.empty());  // redrawn as after "刷新"
    EXPECT_EQ(rig.window.log.back(), LOG_OPENED + path);
    EXPECT_TRUE(rig.window.messages.empty());
}

// What the sync hook saw of each call: the bytes in the file then, and whether the target had
// its name yet.
struct SyncSeen {
    // Bytes in the file at the moment of the sync call.
    long long size;
    bool targetThere;
};
// Kept in globals because the hook is a plain function with no context of its own.
std::vector<SyncSeen> syncs;
std::string syncTarget;
// Records the file's size and whether the final name exists yet, then does the real fsync, so the
// save behaves as usual.
int RecordingSync(int fd)
{
    struct stat st {};
    ::fstat(fd, &st);
    syncs.push_back({static_cast<long long>(st.st_size), std::filesystem::exists(syncTarget)});
    return ::fsync(fd);
}

// A user's save is on the disk before it takes its name: a crash leaves the old file or the
// whole new one.
TEST(CaptureFileCommands, SaveIsSyncedBeforeItTakesItsName)
{
    FilesRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.ReadBack();
    for (const CaptureFormat format : {CaptureFormat::SigrokSession, CaptureFormat::Vcd, CaptureFormat::Csv}) {
        syncTarget = rig.dir / (std::string("synced") + FormatExtension(format));
        syncs.clear();
        // The hook is set only around Save and reset before any ASSERT can leave the loop, so it
        // never stays installed for other code.
        SetSyncCallForTests(&RecordingSync);
        const bool saved = rig.files.Save(syncTarget, format);
        SetSyncCallForTests(nullptr);
        ASSERT_TRUE(saved);
        // Exactly one sync per save, holding every byte the finished file has, and made while the
        // target name did not exist yet.
        ASSERT_EQ(syncs.size(), 1u) << syncTarget;
        EXPECT_EQ(syncs[0].size, static_cast<long long>(std::filesystem::file_size(syncTarget)));
        EXPECT_FALSE(syncs[0].targetThere);
    }
}

TEST(CaptureFileCommands, FailuresShowTheFileAndLeaveTheCapture)
{
    FilesRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.ReadBack();
    const LogicData before = rig.logic.screen.Recording();
    WriteAll(rig.dir / "bad.sr", "not a zip");
    struct Row {
        std::function<bool()> command;
        std::string text;
    } rows[] = {
        {[&] { return rig.files.Open(rig.dir / "bad.sr"); },
         MSG_OPEN_FAILED + (rig.dir / "bad.sr") + "：not a readable zip archive: Not a zip archive"},
        {[&] { return rig.files.Save(rig.dir / "no/such/folder.sr", CaptureFormat::SigrokSession); },
         MSG_SAVE_FAILED + (rig.dir / "no/such/folder.sr") +
             "：cannot create a file in its folder: No such file or directory"},
        {[&] {
             // Save takes channel names from the window's notes; the bad name is set only for this
             // row and cleared afterwards so the other rows are unaffected.
             rig.window.notes[1] = "a$end";
             const bool saved = rig.files.Save(rig.dir / "names.vcd", CaptureFormat::Vcd);
             rig.window.notes[1] = "";
             return saved;
         },
         MSG_SAVE_FAILED + (rig.dir / "names.vcd") + "：通道 D2 的名称含“$end”"},
    };
    for (const Row& row : rows) {
        rig.window.messages.clear();
        const std::size_t logBefore = rig.window.log.size();
        // Each failing command returns false, shows exactly one message naming the file and its
        // cause, adds no log line, and leaves the recording as it was.
        EXPECT_FALSE(row.command());
        ASSERT_EQ(rig.window.messages.size(), 1u);
        EXPECT_EQ(rig.window.messages[0], (RecordingWindow::Message{row.text, "错误"}));
        EXPECT_EQ(rig.window.log.size(), logBefore);
        EXPECT_TRUE(rig.logic.screen.Recording() == before);
    }
}

// In the window's language, whatever the reader noted.
TEST(CaptureFileCommands, OpenSaysWhatWasCut)
{
    FilesRig rig;
    const std::string path = rig.dir / "wide.sr";
    // The metadata declares one analog channel besides the logic probes, and the file has 40000
    // samples, more than the 32768 the main window shows; the log line reports both.
    WriteAll(path, MakeZip({{"version", "2"},
                            {"metadata", ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\ntotal analog=1\n")},
                            {"logic-1-1", std::string(40000, '\1')}}));
    ASSERT_TRUE(rig.files.Open(path));
    // Its 40000 samples are all kept behind the screen: nothing is cut.
    EXPECT_EQ(rig.window.log.back(), LOG_OPENED + path + "（略去了 1 个模拟通道；主窗口显示样本 0–32767，共 40000 个）");

    const std::string vcd = rig.dir / "odd.vcd";
    // A VCD with "$end" inside a channel name, an undefined level and only two sample times, each
    // of which is reported in the log line.
    WriteAll(vcd, "$timescale 1 us $end\n$var wire 1 a x$endy $end\n$enddefinitions $end\n#0\nxa\n#1\n1a\n#2\n");
    ASSERT_TRUE(rig.files.Open(vcd));
    EXPECT_EQ(rig.window.log.back(), LOG_OPENED + vcd +
                                         "（通道 D1 的名称含“$end”，改用 D1；未定电平（x、z）按 0 读取；"
                                         "文件只有 2 个采样，最后一个重复至第 32768 个）");
}

// A file shorter than the window's view keeps its own length: the window shows it filled up, the
// filter leaves the filling alone, and a save writes the file's samples and no more.
TEST(CaptureFileCommands, ShortCaptureKeepsItsLength)
{
    FilesRig rig;
    const std::string path = rig.dir / "short.sr";
    std::string samples(30000, '\0');
    // Every other sample is 0, so both the filled tail and the glitch filter can be checked
    // against that value.
    samples[29997] = '\1';  // a one-sample glitch near the end
    WriteAll(path, MakeZip({{"version", "2"},
                            {"metadata", ForeignMetadata("total probes=8\nsamplerate=1 MHz\nunitsize=1\n")},
                            {"logic-1-1", samples}}));
    ASSERT_TRUE(rig.files.Open(path));
    // The screen keeps the file's 30000 samples as its segment length while the picture is filled
    // to SAMPLE_COUNT.
    EXPECT_EQ(rig.logic.screen.SegmentLength(), 30000);
    EXPECT_EQ(rig.logic.screen.Picture()[SAMPLE_COUNT - 1], 0);

    rig.logic.filter.RemoveGlitches();
    // The one-sample high at 29997 is removed by the glitch filter.
    EXPECT_EQ(rig.logic.screen.Picture()[29997], 0);
    for (const CaptureFormat format : {CaptureFormat::SigrokSession, CaptureFormat::Vcd, CaptureFormat::Raw}) {
        const std::string saved = rig.dir / (std::string("saved") + FormatExtension(format));
        ASSERT_TRUE(rig.files.Save(saved, format)) << saved;
        if (format == CaptureFormat::Raw) {
            // With one byte per sample, the raw file has exactly the file's 30000 samples and none
            // of the filling.
            EXPECT_EQ(std::filesystem::file_size(saved), 30000u);
            continue;
        }
        const LogicOpenResult read = OpenLogicData(saved);
        ASSERT_TRUE(read.data) << read.error;
        // The session and VCD saves read back with 30000 samples, not with the window's full
        // length.
        EXPECT_EQ(read.data->SampleCount(), 30000u) << saved;
    }
}

}  // namespace

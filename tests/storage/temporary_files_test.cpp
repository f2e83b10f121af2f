// The hidden files that atomic writes fill: removed by a signal's handler while they are written,
// by the next write to their folder once their writer died, and written through a symbolic link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "AtomicFile.h"
#include "CaptureFiles.h"
#include "TemporaryFiles.h"
#include "tests/storage/StorageFixtures.h"

namespace {

std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// What a handler of SIGTERM calls removes the file being written, and only while it is: after
// more saves than the handler has places for, the one being written is still found.
TEST(TemporaryFiles, TheSignalHandlersCallRemovesTheFileBeingWritten)
{
    TempFolder dir;
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(WriteFileAtomically(dir / "c.csv", std::string("whole")).Ok());
    std::set<std::string> whileWriting, afterRemoval;
    const SaveResult r = WriteFileAtomically(dir / "c.csv", [&](ByteSink& sink) -> Outcome {
        sink.Write("half");
        whileWriting = Names(dir.path);
        RemoveUnfinishedFiles();
        afterRemoval = Names(dir.path);
        return Failure{"ended by a signal"};
    });
    EXPECT_FALSE(r.Ok());
    const std::string prefix = ".c.csv.tavrel-" + std::to_string(::getpid()) + "-";
    ASSERT_EQ(whileWriting.size(), 2u);
    EXPECT_TRUE(whileWriting.begin()->starts_with(prefix)) << *whileWriting.begin();
    EXPECT_EQ(afterRemoval, std::set<std::string>{"c.csv"});
    EXPECT_EQ(ReadAll(dir / "c.csv"), "whole");
}

// A crash leaves its file; the next save to that folder removes it once its writer is gone and it
// lay untouched for a minute. Nothing else is touched: a live writer's, a fresh one, other names.
TEST(TemporaryFiles, TheNextSaveRemovesWhatACrashLeft)
{
    TempFolder dir;
    const pid_t child = ::fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(::getppid());
    const std::set<std::string> kept = {
        ".c.csv.tavrel-" + dead + "-fresh1",  // touched just now
        ".c.csv.tavrel-" + live + "-AbC123",  // its writer runs
        "c.csv.tavrel-" + dead + "-AbC123",   // not hidden: not ours
        ".c.csv.AbC123",                      // another program's naming
        ".c.csv.tavrel--AbC123",              // no writer
    };
    const std::set<std::string> stale = {".c.csv.tavrel-" + dead + "-AbC123", ".x.vcd.tavrel-" + dead + "-Zz9Zz9"};
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const std::string& name : kept)
        WriteAll(dir / name, "x");
    for (const std::string& name : stale)
        WriteAll(dir / name, "x");
    std::filesystem::create_directory(dir / (".d.tavrel-" + dead + "-AbC123"));
    for (const std::string& name : Names(dir.path))
        if (!name.ends_with("fresh1"))
            std::filesystem::last_write_time(dir.path / name, old);
    ASSERT_TRUE(SaveLogicData(EmulatorCapture(), dir / "c.csv", CaptureFormat::Csv).Ok());
    std::set<std::string> expected = kept;
    expected.insert("c.csv");
    expected.insert(".d.tavrel-" + dead + "-AbC123");
    EXPECT_EQ(Names(dir.path), expected);
}

// A save through a symbolic link writes the file it points at, in that file's folder, and the
// link stays a link; a dangling link makes the file it names.
TEST(TemporaryFiles, ASymbolicLinkStaysAndItsTargetIsWritten)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "links");
    WriteAll(dir / "real.csv", "old");
    ASSERT_EQ(::chmod((dir / "real.csv").c_str(), 0640), 0);
    std::filesystem::create_symlink("../real.csv", dir / "links/c.csv");
    std::filesystem::create_symlink("c.csv", dir / "links/chain.csv");
    std::filesystem::create_symlink(dir / "new.vcd", dir / "links/dangling.vcd");
    for (const char* link : {"links/c.csv", "links/chain.csv"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(SaveLogicData(EmulatorCapture(), dir / link, CaptureFormat::Csv).Ok());
        EXPECT_TRUE(std::filesystem::is_symlink(dir / link));
        EXPECT_TRUE(ReadAll(dir / "real.csv").starts_with("time_us,")) << ReadAll(dir / "real.csv");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "real.csv").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    ASSERT_TRUE(SaveLogicData(EmulatorCapture(), dir / "links/dangling.vcd", CaptureFormat::Vcd).Ok());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "links/dangling.vcd"));
    EXPECT_TRUE(ReadAll(dir / "new.vcd").starts_with("$"));
    EXPECT_EQ(Names(dir / "links"), (std::set<std::string>{"c.csv", "chain.csv", "dangling.vcd"}));
    EXPECT_EQ(Names(dir.path), (std::set<std::string>{"links", "real.csv", "new.vcd"}));
}

}  // namespace

// Capture files when the sigrok session module cannot be loaded: every .sr save and open fails
// with one line that names the module's file and the reason, nothing is written in place of the
// file, nothing crashes, and the formats that need no module still work.
#include <gtest/gtest.h>

#include <filesystem>

#include "CaptureFiles.h"
#include "SigrokSessionModuleForTests.h"
#include "tests/storage/StorageFixtures.h"

namespace {

const char* const MISSING_MODULE = "/nonexistent/tavrel/tavrel-sigrok-session.so";

TEST(WithoutSigrokSessionModule, SessionFilesFailWithOneLineAndOtherFormatsWork)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "without-module";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const Capture capture = EmulatorCapture({1, 3});

    PrepareFormat(CaptureFormat::SigrokSession);  // tells nothing; the save does
    const SaveResult saved = SaveCapture(capture, (dir / "c.sr").string(), CaptureFormat::SigrokSession);
    EXPECT_FALSE(saved.ok);
    const std::string line = saved.error;
    EXPECT_NE(line.find(MISSING_MODULE), std::string::npos) << line;
    EXPECT_NE(line.find("cannot open shared object file"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    WriteAll((dir / "other.sr").string(), MakeZip({{"version", "2"}}));
    EXPECT_EQ(OpenCapture((dir / "other.sr").string()).error, line);
    const OpenResult decoded = DecodeCapture(MakeZip({{"version", "2"}}), CaptureFormat::SigrokSession);
    EXPECT_FALSE(decoded.capture);
    EXPECT_EQ(decoded.error, line);

    ASSERT_TRUE(SaveCapture(capture, (dir / "c.vcd").string(), CaptureFormat::Vcd).ok);
    const OpenResult vcd = OpenCapture((dir / "c.vcd").string());
    ASSERT_TRUE(vcd.capture) << vcd.error;
    EXPECT_EQ(vcd.capture->samples, capture.samples);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    LoadSigrokSessionModuleFromForTests(MISSING_MODULE);
    return RUN_ALL_TESTS();
}

// The end-to-end test program. It runs as the command of tavrel-emulator, which serves the
// emulated analyzer to the real libusb through umockdev:
//   tavrel-emulator --request-log LOG [options] -- e2e_tests --gtest_filter=SCENARIO LOG
// Each scenario expects the emulator options its ctest entry gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TavrelApplication.h"
#include "e2e/E2eSupport.h"

namespace {
std::string& LogPath()
{
    static std::string path;
    return path;
}
}  // namespace

const std::string& RequestLogPath() { return LogPath(); }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [gtest options] REQUEST_LOG\n", argv[0]);
        return 2;
    }
    if (std::getenv("UMOCKDEV_DIR") == nullptr) {
        std::fprintf(stderr, "%s: run me through tavrel-emulator, which puts the analyzer on the bus\n", argv[0]);
        return 2;
    }
    LogPath() = argv[1];

    int qtArgc = 1;
    TavrelApplication app(qtArgc, argv);
    const int result = RUN_ALL_TESTS();
    // A filter that names no scenario must not pass as an empty success.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no test matched the filter\n");
        return 1;
    }
    return result;
}

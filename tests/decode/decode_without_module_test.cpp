// Decoding when the decoder module cannot be loaded: nothing crashes, no decoder is listed, and
// every use says why in one line that names the module's file. Run once per kind of failure:
//   decode_without_module_tests MODULE_FILE REASON
// MODULE_FILE is given to the loader; REASON is part of the line it must give.
#include <gtest/gtest.h>

#include <sstream>

#include "DecodeCommand.h"
#include "DecodeRun.h"
#include "DecoderCatalog.h"
#include "DecoderStack.h"
#include "DecodersModuleForTests.h"
#include "tests/decode/DecodeTestSupport.h"

namespace {

std::string moduleFile;
std::string reason;

TEST(WithoutDecoderModule, EveryUseFailsWithTheSameLineAndNothingCrashes)
{
    const std::string line = DecodersLoadError();
    EXPECT_NE(line.find(moduleFile), std::string::npos) << line;
    EXPECT_NE(line.find(reason), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;

    EXPECT_TRUE(InstalledDecoders().empty());
    std::string error;
    EXPECT_EQ(FindDecoder("uart", &error), nullptr);
    EXPECT_EQ(error, line);
    EXPECT_EQ(FindDecoder("uart"), nullptr);

    const Capture capture = EmulatedCapture(1, 3);
    const DecodeResult result = RunDecoders(capture, {{"uart", {}, {{"rx", 2}}}});
    EXPECT_EQ(result.error, line);
    EXPECT_TRUE(result.annotations.empty());
    EXPECT_FALSE(result.Ok());

    EXPECT_EQ(ParseDecoderStack("uart:rx=D3", capture.channelNames).error, line);

    // tavrel-cli decode: the line, as any other decoding error, and exit code 1.
    std::ostringstream out, err;
    EXPECT_EQ(RunDecodeCommand({WriteRaw(capture, "no-module.bin"), "--samplerate", "1500000", "-P", "uart:rx=D3"},
                               out, err),
              1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "tavrel-cli decode: " + line + "\n");
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE_FILE REASON\n", argv[0]);
        return 2;
    }
    moduleFile = argv[1];
    reason = argv[2];
    LoadDecodersModuleFromForTests(moduleFile);
    return RUN_ALL_TESTS();
}

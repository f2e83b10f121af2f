// Where the programs look for the decoder module: the installed layout next to the program
// whatever the prefix, the build tree's module only for a program of the build tree, and never
// one place for the other.
#include <gtest/gtest.h>

#include "DecodersModulePlaces.h"

namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(DecodersModulePlaces, InstalledProgramsUseTheirPrefixAndBuildTreeProgramsTheirBuild)
{
    const ModulePlaces places{"tavrel-decoders.so", "../lib/tavrel", "/src/tavrel/build",
                                      "/src/tavrel/build/decode/module/tavrel-decoders.so"};
    struct Row { const char* name; std::filesystem::path program; Paths expected; };
    const Row rows[] = {
        {"installed in /usr", "/usr/bin/tavrel-cli", {"/usr/lib/tavrel/tavrel-decoders.so"}},
        {"installed in another prefix", "/opt/t/bin/tavrel", {"/opt/t/lib/tavrel/tavrel-decoders.so"}},
        // build/lib/tavrel would be an install staged in the build tree; there is none, so the
        // built module is loaded.
        {"built", "/src/tavrel/build/cli/tavrel-cli",
         {"/src/tavrel/build/lib/tavrel/tavrel-decoders.so", "/src/tavrel/build/decode/module/tavrel-decoders.so"}},
        // build/../lib/tavrel is outside the build tree: it could be a module installed there.
        {"built at the top of the tree", "/src/tavrel/build/tavrel",
         {"/src/tavrel/build/decode/module/tavrel-decoders.so"}},
        {"package unpacked in the build tree", "/src/tavrel/build/package-test/root/usr/bin/tavrel-cli",
         {"/src/tavrel/build/package-test/root/usr/lib/tavrel/tavrel-decoders.so",
          "/src/tavrel/build/decode/module/tavrel-decoders.so"}},
        {"a folder beside the build tree", "/src/tavrel/build-bench/cli/tavrel-cli",
         {"/src/tavrel/build-bench/lib/tavrel/tavrel-decoders.so"}},
        {"unknown program", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ModuleCandidates(row.program, places), row.expected);
    }
}

TEST(DecodersModulePlaces, ThisBuildFindsItsOwnModule)
{
    const ModulePlaces& built = BuiltDecodersModulePlaces();
    const Paths candidates =
        ModuleCandidates(std::filesystem::read_symlink("/proc/self/exe"), built);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.back(), built.buildModule);
    EXPECT_TRUE(std::filesystem::exists(built.buildModule)) << built.buildModule;
}

}  // namespace

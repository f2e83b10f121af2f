#pragma once
// Where a program looks for the protocol decoder module. Installed, the module lives in a private
// folder below the library folder, found from the running program's own path so that any prefix
// works; a program run from the build tree uses the module built there, so that the programs,
// tests and benchmarks run without installing. An installed program never loads a module of a
// build tree, and a program of a build tree never one installed outside it.
#include <filesystem>
#include <vector>

struct DecodersModulePlaces {
    std::filesystem::path fileName;     // "tavrel-decoders.so"
    std::filesystem::path fromBinDir;   // the installed module's folder from the programs' ("../lib/tavrel")
    std::filesystem::path buildTree;    // the build folder, without symbolic links
    std::filesystem::path buildModule;  // the module as built there
};

// This build's places, as CMake configured them.
const DecodersModulePlaces& BuiltDecodersModulePlaces();

// The files to try for a program at `program` (its real path), best first: the installed layout
// next to the program, then, for a program of the build tree, the module built there. Empty when
// the program's path is unknown.
std::vector<std::filesystem::path> DecodersModuleCandidates(const std::filesystem::path& program,
                                                            const DecodersModulePlaces& places);

#pragma once
// Where the programs find their decoder process, tavrel-decode. Installed, it lives in the
// program's private folder below libexec, found from the running program's own path so that any
// prefix works; a program run from the build tree uses the one built there, so that the programs,
// tests and benchmarks run without installing. An installed program never starts a helper of a
// build tree, and a program of a build tree never one installed outside it.
#include <filesystem>
#include <vector>

struct HelperPlaces {
    std::filesystem::path fileName;    // "tavrel-decode"
    std::filesystem::path fromBinDir;  // the installed helper's folder from the programs' ("../libexec/tavrel")
    std::filesystem::path buildTree;   // the build folder, without symbolic links
    std::filesystem::path buildHelper; // the helper as built there
};

// The files to try for a program at `program` (its real path), best first: the installed layout
// next to the program, then, for a program of the build tree, the helper built there. Empty when
// the program's path is unknown.
std::vector<std::filesystem::path> HelperCandidates(const std::filesystem::path& program, const HelperPlaces& places);

// This build's places, as CMake configured them.
const HelperPlaces& BuiltHelperPlaces();

// The helper this program starts: the first candidate that exists, else the first one (whose
// start then fails with a clear line). Empty when the running program's path is unknown.
std::filesystem::path DecodeHelper();

// Tests only: this file is started instead of the helper found by the places; an empty path
// goes back to the places.
void UseDecodeHelperForTests(const std::filesystem::path& file);

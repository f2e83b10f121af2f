#pragma once
// Parts of the programs that bring heavy libraries (the protocol decoders' Python, the sigrok
// session files' zip and key-file libraries) are modules, loaded with dlopen on first use, so that
// a program that never needs them never pays for loading them. Each module exports one extern "C"
// entry point that returns a table of functions; the table starts with a version and its size,
// which guard against a module left over from another build. The modules and the programs are
// always built and installed together, from the same tree and with the same compiler, so a table
// passes this program's C++ types across the boundary as they are.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// An entry point's name as dlsym looks it up, from the name the module defines it by.
#define TAVREL_MODULE_QUOTE(name) #name
#define TAVREL_MODULE_ENTRY_NAME(name) TAVREL_MODULE_QUOTE(name)

// What every entry point is: it returns its module's table, whose type the module's side and the
// programs' side agree on.
using ModuleEntry = const void* (*)();

// The first member of every module's table, so that the loader may read it through a pointer to
// the table.
struct ModuleTableHead {
    std::uint32_t version = 0;
    std::uint32_t size = 0;
};

// Where a program looks for a module. Installed, the modules live in a private folder below the
// library folder, found from the running program's own path so that any prefix works; a program
// run from the build tree uses the module built there, so that the programs, tests and benchmarks
// run without installing. An installed program never loads a module of a build tree, and a
// program of a build tree never one installed outside it.
struct ModulePlaces {
    std::filesystem::path fileName;     // "tavrel-decoders.so"
    std::filesystem::path fromBinDir;   // the installed modules' folder from the programs' ("../lib/tavrel")
    std::filesystem::path buildTree;    // the build folder, without symbolic links
    std::filesystem::path buildModule;  // the module as built there
};

// The files to try for a program at `program` (its real path), best first: the installed layout
// next to the program, then, for a program of the build tree, the module built there. Empty when
// the program's path is unknown.
std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& program, const ModulePlaces& places);

// The running program's real path; empty when it cannot be read.
std::filesystem::path RunningProgram();

struct ModuleRequest {
    std::string what;  // "the protocol decoder module": how the error line names it
    ModulePlaces places;
    // Tests: this file instead of the places.
    std::optional<std::filesystem::path> fileForTests;
    const char* entry = nullptr;  // the exported entry point's name
    std::uint32_t version = 0;    // what the table must say
    std::uint32_t size = 0;
    // RTLD_GLOBAL: for a module whose libraries load extension modules of their own.
    bool global = false;
};

struct LoadedModule {
    const void* table = nullptr;  // the entry point's table, checked; the module is never unloaded
    std::string error;            // one line that names the file and the reason, when there is no table
};

LoadedModule LoadProgramModule(const ModuleRequest& request);

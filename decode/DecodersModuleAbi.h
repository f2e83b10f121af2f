#pragma once
// What the protocol decoder module (tavrel-decoders.so, the only part that links libsigrokdecode
// and through it Python and glib) offers the programs: one extern "C" entry point that returns a
// table of functions. The module and the programs are always built and installed together, from
// the same tree and with the same compiler, so the table passes this program's C++ types
// (std::string, std::vector, std::function) across the boundary as they are. The version and the
// size still guard against a module left over from another build.
#include <cstdint>
#include <string>
#include <vector>

#include "DecodeRun.h"
#include "DecoderCatalog.h"
#include "ProgramModule.h"

// Raised whenever the table or any type passed through it changes.
inline constexpr std::uint32_t DECODERS_MODULE_VERSION = 1;

struct DecodersModuleTable {
    ModuleTableHead head{DECODERS_MODULE_VERSION, sizeof(DecodersModuleTable)};
    const std::vector<DecoderInfo>& (*installedDecoders)() = nullptr;
    const DecoderInfo* (*findDecoder)(const std::string& id, std::string* error) = nullptr;
    DecodeResult (*runDecoders)(const Capture& capture, const std::vector<DecoderSetup>& stack,
                                const DecodeControl& control) = nullptr;
};

// The entry point: its name in the module (also in decode/module/CMakeLists.txt) and as dlsym looks it up.
#define TAVREL_DECODERS_MODULE_ENTRY tavrel_decoders_module
inline constexpr const char* DECODERS_MODULE_ENTRY = TAVREL_MODULE_ENTRY_NAME(TAVREL_DECODERS_MODULE_ENTRY);

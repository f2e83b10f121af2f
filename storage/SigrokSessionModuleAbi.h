#pragma once
// What the sigrok session module (tavrel-sigrok-session.so, the only part that links libzip, and
// through it libcrypto, and glib) offers the programs: one extern "C" entry point that returns a
// table of functions (modules/ProgramModule.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "ProgramModule.h"
#include "FileFormat.h"

// Raised whenever the table or any type passed through it changes.
inline constexpr std::uint32_t SIGROK_SESSION_MODULE_VERSION = 1;

struct SigrokSessionModuleTable {
    ModuleTableHead head{SIGROK_SESSION_MODULE_VERSION, sizeof(SigrokSessionModuleTable)};
    EncodeResult (*encode)(const Capture& capture) = nullptr;
    OpenResult (*open)(const std::string& path) = nullptr;
    OpenResult (*decode)(std::string_view bytes) = nullptr;
};

// The entry point: its name in the module (storage/module/CMakeLists.txt) and as dlsym looks it up.
#define TAVREL_SIGROK_SESSION_MODULE_ENTRY tavrel_sigrok_session_module
inline constexpr const char* SIGROK_SESSION_MODULE_ENTRY = TAVREL_MODULE_ENTRY_NAME(TAVREL_SIGROK_SESSION_MODULE_ENTRY);

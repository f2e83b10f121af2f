#pragma once
// libsigrokdecode's process-wide state: started once, used by one caller at a time, and its
// error log kept so that a failed call can say why. Private to the decoder module.
#include <mutex>
#include <string>
#include <vector>

struct srd_decoder;

namespace srd_library {

// Held for every call into libsigrokdecode. The library keeps global state (its decoder list,
// the Python interpreter), so calls are serialised.
std::unique_lock<std::mutex> Lock();

// Starts the library (once per process) with the decoder search path from SIGROKDECODE_DIR and
// the installed decoders. False with a message when it cannot start. Call with Lock() held.
bool Start(std::string* error);

// Loads one decoder (once); nullptr with a message when it is not installed or fails to load.
srd_decoder* Load(const std::string& id, std::string* error);

// The error and warning lines the library logged since the last call, oldest first.
std::vector<std::string> TakeLog();

}  // namespace srd_library

#pragma once
// libsigrokdecode's process-wide state in the decoder process: started once, and its error log
// kept so that a failed call can say why.
#include <string>
#include <vector>

struct srd_decoder;

namespace srd_library {

// Starts the library (once) with the decoder search path from SIGROKDECODE_DIR and the installed
// decoders. False with a message when it cannot start.
bool Start(std::string* error);

// Loads one decoder (once); nullptr with a message when it is not installed or fails to load.
srd_decoder* Load(const std::string& id, std::string* error);

// The error lines the library logged since the last call, oldest first.
std::vector<std::string> TakeLog();

}  // namespace srd_library

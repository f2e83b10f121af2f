#pragma once
// libsigrokdecode's process-wide state in the decoder process: started once, and its error log
// kept so that a failed call can say why.
#include <string>
#include <vector>

#include "Outcome.h"

struct srd_decoder;

namespace srd_library {

// Starts the library (once) with the decoder search path from SIGROKDECODE_DIR and the installed
// decoders. Failed when it cannot start.
Outcome Start();

// A decoder loaded, or why it is not installed or fails to load.
struct LoadedDecoder : Outcome {
    LoadedDecoder() = default;
    explicit LoadedDecoder(srd_decoder* loaded) : decoder(loaded) {}
    srd_decoder* decoder = nullptr;
};
// Loads one decoder (once).
LoadedDecoder Load(const std::string& id);

// The error lines the library logged since the last call, oldest first.
std::vector<std::string> TakeLog();

}  // namespace srd_library

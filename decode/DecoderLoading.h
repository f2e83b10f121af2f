#pragma once
// A decoder's import that takes too long or crashes the decoder process, said alike wherever it
// is loaded: when the decoders are listed and when a run loads the decoders of its stack.
#include <chrono>
#include <string>

#include "ChildProcess.h"

// An import that takes longer than this is taken to hang.
inline constexpr auto DECODER_LOAD_BOUND = std::chrono::seconds(5);

inline std::string DecoderHangLine(const std::string& id)
{
    return "protocol decoder '" + id + "' did not load within " + std::to_string(DECODER_LOAD_BOUND.count()) + " s";
}

inline std::string DecoderCrashLine(const std::string& id, int signal)
{
    return "protocol decoder '" + id + "' crashed its process while it loaded: " + SignalName(signal);
}

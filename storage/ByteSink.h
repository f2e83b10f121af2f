#pragma once
// Where a file's bytes go as they are made, block by block: the file being written, a stream, or
// memory. A long capture is written without its whole file ever being held.
#include <string>
#include <string_view>

#include "Outcome.h"

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False when the bytes could not be taken; the sink keeps why.
    virtual bool Write(std::string_view bytes) = 0;
};

// Collects the bytes in memory.
class StringSink : public ByteSink {
public:
    bool Write(std::string_view bytes) override
    {
        text.append(bytes);
        return true;
    }
    std::string text;
};

// What an encoder returns when its sink refused the bytes; the sink says why.
inline constexpr const char* SINK_FAILED = "the bytes could not be written";

// How a write to a sink ended, for an encoder to return.
inline Outcome SinkTook(bool taken)
{
    if (!taken)
        return Failure{SINK_FAILED};
    return {};
}

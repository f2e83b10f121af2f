// The capture memory as it came from the analyzer: 32768 bytes, bit n = channel D(n+1).
#include "FileFormat.h"

EncodeResult EncodeRaw(const Capture& capture)
{
    return EncodeResult(std::string(reinterpret_cast<const char*>(capture.samples.data()), capture.samples.size()));
}

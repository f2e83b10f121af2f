// Whatever a .sr file holds: the reader refuses it with a one-line reason or gives a
// capture that a save and a second read give back unchanged.
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "FileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const OpenResult r = DecodeSigrokSession(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.capture) {
        FUZZ_CHECK(!r.error.empty() && r.error.find('\n') == std::string::npos);
        return 0;
    }
    const EncodeResult saved = EncodeSigrokSession(*r.capture);
    FUZZ_CHECK(saved.error.empty());
    const OpenResult again = DecodeSigrokSession(saved.bytes);
    FUZZ_CHECK(again.capture && again.warnings.empty());
    FUZZ_CHECK(*again.capture == *r.capture);
    return 0;
}

// Whatever a VCD file holds: the reader refuses it with a one-line reason or gives a
// capture that a VCD export and a second read give back unchanged.
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "FileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const OpenResult r = DecodeVcd(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.capture) {
        FUZZ_CHECK(!r.error.empty() && r.error.find('\n') == std::string::npos);
        return 0;
    }
    const EncodeResult saved = EncodeVcd(*r.capture);
    FUZZ_CHECK(saved.error.empty());
    const OpenResult again = DecodeVcd(saved.bytes);
    FUZZ_CHECK(again.capture && again.warnings.empty());
    FUZZ_CHECK(again.capture->samples == r.capture->samples);
    FUZZ_CHECK(again.capture->sampling == r.capture->sampling);
    return 0;
}

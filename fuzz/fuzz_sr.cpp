// Whatever a .sr file holds: the reader refuses it with a one-line reason or gives a
// whole capture that a save and a second read give back unchanged.
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "FileFormat.h"

// The samples a file may give here: within the fuzzer's memory limit.
constexpr std::uint64_t MAX_FUZZ_HELD_BYTES = 64 << 20;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const LogicOpenResult r = DecodeSigrokSession(std::string_view(reinterpret_cast<const char*>(data), size), MAX_FUZZ_HELD_BYTES);
    if (!r.data) {
        FUZZ_CHECK(!r.error.empty() && r.error.find('\n') == std::string::npos);
        return 0;
    }
    const EncodeResult saved = EncodeSigrokSession(*r.data);
    FUZZ_CHECK(saved.error.empty());
    const LogicOpenResult again = DecodeSigrokSession(saved.bytes);
    FUZZ_CHECK(again.data && again.warnings.empty());
    FUZZ_CHECK(*again.data == *r.data);
    return 0;
}

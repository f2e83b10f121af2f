// A decoder module of another build, for decode_without_module_tests: built with
// TAVREL_OLD_TABLE it answers with a table of an older version, without it it has no entry point.
#include <cstdint>

#ifdef TAVREL_OLD_TABLE
struct OldTable {
    std::uint32_t version = 0;
    std::uint32_t size = sizeof(OldTable);
};

extern "C" __attribute__((visibility("default"))) const void* tavrel_decoders_module()
{
    static const OldTable table;
    return &table;
}
#else
extern "C" __attribute__((visibility("default"))) int not_a_decoder_module() { return 0; }
#endif

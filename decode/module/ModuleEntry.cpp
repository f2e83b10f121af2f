// The module's one exported symbol: the table of its functions.
#include "DecodersModuleAbi.h"
#include "SrdDecoders.h"

extern "C" __attribute__((visibility("default"))) const void* TAVREL_DECODERS_MODULE_ENTRY()
{
    static const DecodersModuleTable table{
        .installedDecoders = srd_decoders::Installed,
        .findDecoder = srd_decoders::Find,
        .runDecoders = srd_decoders::Run,
    };
    return &table;
}

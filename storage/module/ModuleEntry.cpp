// The module's one exported symbol: the table of its functions.
#include "SigrokSessionModuleAbi.h"
#include "SigrokSessionFile.h"

extern "C" __attribute__((visibility("default"))) const void* TAVREL_SIGROK_SESSION_MODULE_ENTRY()
{
    static const SigrokSessionModuleTable table{
        .encode = sigrok_session::Encode,
        .open = sigrok_session::Open,
        .decode = sigrok_session::Decode,
    };
    return &table;
}

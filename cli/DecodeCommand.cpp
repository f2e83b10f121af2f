#include "cli/DecodeCommand.h"

int RunDecodeCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err)
{
    err << "tavrel-cli: decode is not available in this build\n";
    return 1;
}

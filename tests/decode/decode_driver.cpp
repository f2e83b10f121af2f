// `decode_driver ARGS...` runs `tavrel-cli decode ARGS...` without the rest of the command-line
// program, so that the decode command is tested on its own.
#include <iostream>

#include "cli/DecodeCommand.h"

int main(int argc, char** argv)
{
    return RunDecodeCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}

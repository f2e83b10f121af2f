#pragma once
// `tavrel-cli decode FILE -P DECODER[:OPTION=VALUE…][:CHANNEL=NAME…] [-A DECODER=ROW,…]
// [--protocol-decoder-samplenum]`: the annotations of a capture file, one per line.
#include <ostream>
#include <string>
#include <vector>

// args are the words after "decode"; returns the program's exit code.
int RunDecodeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

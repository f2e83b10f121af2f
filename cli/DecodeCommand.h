#pragma once
// `tavrel-cli decode (FILE | -i FILE | -) -P DECODER[:OPTION=VALUE…][:CHANNEL=NAME…] [-A DECODER=ROW,…]
// [--protocol-decoder-samplenum]`: the annotations of a capture file, one per line.
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

// args are the words after "decode"; returns the program's exit code. The annotations are printed
// as the decoders give them. Once *interrupted is set (Ctrl-C) the decoders are stopped.
// The file "-" is read from the descriptor `input` (standard input).
int RunDecodeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>* interrupted = nullptr, int input = 0);

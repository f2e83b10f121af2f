#pragma once
// The decoder process's two requests over libsigrokdecode (decode/DecodeProtocol.h).
#include <vector>

#include "DecodeProtocol.h"
#include "DecoderCatalog.h"
#include "HelperOutput.h"

struct srd_decoder;

namespace srd_decoders {

// A loaded decoder in the programs' terms.
DecoderInfo Describe(const srd_decoder& dec);
// Every installed decoder that loads, sorted by id; empty when the library cannot start.
std::vector<DecoderInfo> Installed(std::string& error);
// These decoders only; those that do not load go to missing with the reason.
std::vector<DecoderInfo> Described(const std::vector<std::string>& ids, std::vector<decode_protocol::MissingDecoder>& missing,
                                   std::string& error);
// Runs the request and writes what happens to out, "end" last; the process's exit status.
// The samples come from `input`, frame by frame.
int Run(const decode_protocol::RunRequest& request, decode_protocol::RunRequestReader& input, HelperOutput& out);

}  // namespace srd_decoders

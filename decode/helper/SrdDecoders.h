#pragma once
// The decoder process's two requests over libsigrokdecode (decode/DecodeProtocol.h).
#include <functional>
#include <string>
#include <vector>

#include "DecodeProtocol.h"
#include "DecoderCatalog.h"
#include "HelperOutput.h"

struct srd_decoder;

namespace srd_decoders {

// A loaded decoder in the programs' terms.
DecoderInfo Describe(const srd_decoder& dec);
// Every installed decoder that loads, but those left out, sorted by id; empty when the library
// cannot start. `loading` is told each decoder before it is loaded.
std::vector<DecoderInfo> Installed(std::string& error, const std::vector<std::string>& leftOut,
                                   const std::function<void(const std::string&)>& loading);
// These decoders only; those that do not load go to missing with the reason.
std::vector<DecoderInfo> Described(const std::vector<std::string>& ids, std::vector<decode_protocol::MissingDecoder>& missing,
                                   std::string& error, const std::function<void(const std::string&)>& loading);
// Runs the request and writes what happens to out, "end" last; the process's exit status.
// The samples come from `input`, frame by frame.
int Run(const decode_protocol::RunRequest& request, decode_protocol::RunRequestReader& input, HelperOutput& out);

}  // namespace srd_decoders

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
// Decoders described, and those asked for that do not load; failed when the library cannot start.
struct DescribedDecoders : Outcome {
    DescribedDecoders() = default;
    std::vector<DecoderInfo> decoders;
    std::vector<decode_protocol::MissingDecoder> missing;
};
// Every installed decoder that loads, but those left out, sorted by id. `loading` is told each
// decoder before it is loaded.
DescribedDecoders Installed(const std::vector<std::string>& leftOut, const std::function<void(const std::string&)>& loading);
// These decoders only; those that do not load are missing, with the reason.
DescribedDecoders Described(const std::vector<std::string>& ids, const std::function<void(const std::string&)>& loading);
// Runs the request and writes what happens to out, "end" last; failed with the line the run
// ended with when it ended with an error. The samples come from `input`, frame by frame.
Outcome Run(const decode_protocol::RunRequest& request, decode_protocol::RunRequestReader& input, HelperOutput& out);

}  // namespace srd_decoders

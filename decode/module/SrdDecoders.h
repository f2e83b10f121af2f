#pragma once
// The decoders over libsigrokdecode, as the module's table offers them (DecodersModuleAbi.h).
// Their own names, so that nothing in the module calls the programs' forwarding functions.
#include <string>
#include <vector>

#include "DecodeRun.h"
#include "DecoderCatalog.h"

namespace srd_decoders {

const std::vector<DecoderInfo>& Installed();
const DecoderInfo* Find(const std::string& id, std::string* error);
DecodeResult Run(const Capture& capture, const std::vector<DecoderSetup>& stack, const DecodeControl& control);

}  // namespace srd_decoders

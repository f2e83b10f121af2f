#pragma once
// Inside the sigrok session module: the .sr format over libzip and glib's key files.
#include <string>
#include <string_view>

#include "FileFormat.h"

namespace sigrok_session {

EncodeResult Encode(const Capture& capture);
OpenResult Open(const std::string& path);
OpenResult Decode(std::string_view bytes);

}  // namespace sigrok_session

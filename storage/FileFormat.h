#pragma once
// The one interface every capture file format implements: turn a capture into the file's
// bytes, and (for the formats that can be opened) the file's bytes back into a capture.
// Each format lives in its own file; CaptureFiles.cpp lists them.
#include <string>
#include <string_view>

#include "Outcome.h"
#include "CaptureFiles.h"

// The file's bytes, or why the capture could not be encoded.
struct EncodeResult : Outcome {
    EncodeResult() = default;
    explicit EncodeResult(std::string fileBytes) : bytes(std::move(fileBytes)) {}
    std::string bytes;
};

struct CaptureFileFormat {
    CaptureFormat format;
    const char* extension;  // with the dot
    EncodeResult (*encode)(const Capture& capture);
    // Reads a file of this format; nullptr for formats that are written only.
    OpenResult (*open)(const std::string& path);
    // Reads the same from bytes in memory (fuzzing, tests); nullptr for write-only formats.
    OpenResult (*decode)(std::string_view bytes);
};

// The formats, one per file.
EncodeResult EncodeSigrokSession(const Capture& capture);
OpenResult OpenSigrokSession(const std::string& path);
OpenResult DecodeSigrokSession(std::string_view bytes);
// Whether a file is a sigrok session that this program wrote (it carries the program's own keys).
bool IsOwnSigrokSession(const std::string& path);

EncodeResult EncodeVcd(const Capture& capture);
OpenResult OpenVcd(const std::string& path);
OpenResult DecodeVcd(std::string_view bytes);

EncodeResult EncodeCsv(const Capture& capture);
EncodeResult EncodeRaw(const Capture& capture);

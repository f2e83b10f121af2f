#pragma once
// The one interface every capture file format implements: turn logic data into the file's
// bytes, and (for the formats that can be opened) the file's bytes back into logic data.
// Each format lives in its own file; CaptureFiles.cpp lists them.
#include <cstdint>
#include <string>
#include <string_view>

#include "CaptureFiles.h"

struct EncodeResult {
    std::string bytes;
    // Why the capture could not be encoded; empty on success.
    std::string error;
};

struct CaptureFileFormat {
    CaptureFormat format;
    const char* extension;  // with the dot
    EncodeResult (*encode)(const LogicData& data);
    // Reads a file of this format; nullptr for formats that are written only.
    LogicOpenResult (*open)(const std::string& path);
    // Reads the same from bytes in memory (fuzzing, tests); nullptr for write-only formats.
    LogicOpenResult (*decode)(std::string_view bytes);
};

// The formats, one per file.
EncodeResult EncodeSigrokSession(const LogicData& data);
LogicOpenResult OpenSigrokSession(const std::string& path);
LogicOpenResult DecodeSigrokSession(std::string_view bytes);
// With a bound of its own on the sample bytes held (fuzzing keeps to its memory limit).
LogicOpenResult DecodeSigrokSession(std::string_view bytes, std::uint64_t maxHeldBytes);
// Whether a file is a sigrok session that this program wrote (it carries the program's own keys).
bool IsOwnSigrokSession(const std::string& path);

EncodeResult EncodeVcd(const LogicData& data);
inline EncodeResult EncodeVcd(const Capture& capture) { return EncodeVcd(LogicDataOf(capture)); }
LogicOpenResult OpenVcd(const std::string& path);
LogicOpenResult DecodeVcd(std::string_view bytes);
LogicOpenResult DecodeVcd(std::string_view bytes, std::uint64_t maxHeldBytes);

EncodeResult EncodeCsv(const LogicData& data);
EncodeResult EncodeRaw(const LogicData& data);

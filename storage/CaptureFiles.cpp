#include "storage/CaptureFiles.h"

std::optional<CaptureFormat> FormatFromPath(std::string_view path)
{
    const auto endsWith = [&](std::string_view ext) {
        return path.size() > ext.size() && path.substr(path.size() - ext.size()) == ext;
    };
    if (endsWith(".sr"))
        return CaptureFormat::SigrokSession;
    if (endsWith(".vcd"))
        return CaptureFormat::Vcd;
    if (endsWith(".csv"))
        return CaptureFormat::Csv;
    if (endsWith(".bin"))
        return CaptureFormat::Raw;
    return std::nullopt;
}

SaveResult SaveCapture(const Capture&, const std::string&, CaptureFormat) { return {false, "not written yet"}; }

OpenResult OpenCapture(const std::string&) { return {std::nullopt, "not read yet", {}}; }

#include "CaptureFiles.h"

#include <unistd.h>

#include "AtomicFile.h"
#include "FileFormat.h"

namespace {

constexpr CaptureFileFormat FORMATS[] = {
    {CaptureFormat::SigrokSession, ".sr", &EncodeSigrokSession, &OpenSigrokSession, &DecodeSigrokSession},
    {CaptureFormat::Vcd, ".vcd", &EncodeVcd, &OpenVcd, &DecodeVcd},
    {CaptureFormat::Csv, ".csv", &EncodeCsv, nullptr, nullptr},
    {CaptureFormat::Raw, ".bin", &EncodeRaw, nullptr, nullptr},
};

const CaptureFileFormat& FormatOf(CaptureFormat format)
{
    for (const CaptureFileFormat& f : FORMATS)
        if (f.format == format)
            return f;
    return FORMATS[0];
}

// The format a file's first bytes show, for a name without a known extension.
std::optional<CaptureFormat> SniffFormat(int fd)
{
    char head[4] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    if (n == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4)
        return CaptureFormat::SigrokSession;
    if (n > 0 && head[0] == '$')
        return CaptureFormat::Vcd;
    return std::nullopt;
}

// The window's view of what was read, with what it leaves out or fills up.
OpenResult ForWindow(LogicOpenResult read, CaptureFormat format)
{
    if (!read.data)
        return {std::nullopt, std::move(read.error), std::move(read.warnings)};
    const LogicData& data = *read.data;
    OpenResult result{WindowCapture(data), {}, std::move(read.warnings)};
    if (data.ChannelCount() > CHANNEL_COUNT)
        result.warnings.push_back({.kind = format == CaptureFormat::Vcd ? FileWarning::Kind::KeptSignals
                                                                         : FileWarning::Kind::KeptChannels,
                                   .count = data.ChannelCount()});
    const auto samples = static_cast<std::int64_t>(data.SampleCount());
    if (samples > SAMPLE_COUNT)
        result.warnings.push_back({.kind = FileWarning::Kind::KeptSamples, .count = samples});
    else if (samples < SAMPLE_COUNT)
        result.warnings.push_back({.kind = FileWarning::Kind::FewSamples, .count = samples});
    return result;
}

// The format of a file to open: by its extension, or by its first bytes for any other name.
std::optional<CaptureFormat> OpenableFormat(const std::string& path, std::string& why)
{
    std::optional<CaptureFormat> format = FormatFromPath(path);
    if (format && FormatOf(*format).open)
        return format;
    const OpenedFile file = OpenRegularFile(path);
    if (file.fd < 0) {
        why = file.error;
        return std::nullopt;
    }
    format = SniffFormat(file.fd);
    ::close(file.fd);
    if (!format)
        why = "not a sigrok session (.sr) or VCD file";
    return format;
}

}  // namespace

std::optional<CaptureFormat> FormatFromPath(std::string_view path)
{
    for (const CaptureFileFormat& f : FORMATS) {
        const std::string_view ext = f.extension;
        if (path.size() > ext.size() && path.substr(path.size() - ext.size()) == ext)
            return f.format;
    }
    return std::nullopt;
}

const char* FormatExtension(CaptureFormat format) { return FormatOf(format).extension; }

SaveResult SaveCapture(const Capture& capture, const std::string& path, CaptureFormat format)
{
    return SaveCapture(capture, path, format, SaveOptions{});
}

SaveResult SaveCapture(const Capture& capture, const std::string& path, CaptureFormat format, SaveOptions options)
{
    return SaveLogicData(LogicDataOf(capture), path, format, options);
}

SaveResult WriteCaptureToStream(const Capture& capture, std::ostream& out, CaptureFormat format)
{
    return WriteLogicDataToStream(LogicDataOf(capture), out, format);
}

SaveResult SaveLogicData(const LogicData& data, const std::string& path, CaptureFormat format, SaveOptions options)
{
    EncodeResult encoded = FormatOf(format).encode(data);
    if (!encoded.error.empty())
        return {false, encoded.error};
    return WriteFileAtomically(path, encoded.bytes, {options.sync, nullptr});
}

SaveResult WriteLogicDataToStream(const LogicData& data, std::ostream& out, CaptureFormat format)
{
    EncodeResult encoded = FormatOf(format).encode(data);
    if (!encoded.error.empty())
        return {false, encoded.error};
    out.write(encoded.bytes.data(), static_cast<std::streamsize>(encoded.bytes.size()));
    out.flush();
    if (!out)
        return {false, "cannot write to the stream"};
    return {true, {}};
}

LogicOpenResult OpenLogicData(const std::string& path)
{
    std::string why;
    const std::optional<CaptureFormat> format = OpenableFormat(path, why);
    if (!format)
        return {std::nullopt, why, {}};
    return FormatOf(*format).open(path);
}

LogicOpenResult DecodeLogicData(std::string_view bytes, CaptureFormat format)
{
    const CaptureFileFormat& f = FormatOf(format);
    if (!f.decode)
        return {std::nullopt, std::string(f.extension) + " files are written only", {}};
    return f.decode(bytes);
}

OpenResult OpenCapture(const std::string& path)
{
    std::string why;
    const std::optional<CaptureFormat> format = OpenableFormat(path, why);
    if (!format)
        return {std::nullopt, why, {}};
    return ForWindow(FormatOf(*format).open(path), *format);
}

OpenResult DecodeCapture(std::string_view bytes, CaptureFormat format)
{
    return ForWindow(DecodeLogicData(bytes, format), format);
}

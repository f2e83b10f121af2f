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
    EncodeResult encoded = FormatOf(format).encode(capture);
    if (!encoded.error.empty())
        return Failed<SaveResult>(encoded.error);
    return WriteFileAtomically(path, encoded.bytes, {options.sync, nullptr});
}

SaveResult WriteCaptureToStream(const Capture& capture, std::ostream& out, CaptureFormat format)
{
    EncodeResult encoded = FormatOf(format).encode(capture);
    if (!encoded.error.empty())
        return Failed<SaveResult>(encoded.error);
    out.write(encoded.bytes.data(), static_cast<std::streamsize>(encoded.bytes.size()));
    out.flush();
    if (!out)
        return Failed<SaveResult>("cannot write to the stream");
    return {};
}

OpenResult OpenCapture(const std::string& path)
{
    std::optional<CaptureFormat> format = FormatFromPath(path);
    if (!format || !FormatOf(*format).open) {
        const OpenedFile file = OpenRegularFile(path);
        if (file.fd < 0)
            return Failed<OpenResult>(file.error);
        format = SniffFormat(file.fd);
        ::close(file.fd);
        if (!format)
            return Failed<OpenResult>("not a sigrok session (.sr) or VCD file");
    }
    return FormatOf(*format).open(path);
}

OpenResult DecodeCapture(std::string_view bytes, CaptureFormat format)
{
    const CaptureFileFormat& f = FormatOf(format);
    if (!f.decode)
        return Failed<OpenResult>(std::string(f.extension) + " files are written only");
    return f.decode(bytes);
}

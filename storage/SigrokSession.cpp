// The sigrok session file (.sr, version 2): a zip with "version", a "metadata" key file and
// the logic samples in "logic-1-1". libsigrok, sigrok-cli and PulseView read it.
#include <glib.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <cinttypes>
#include <map>
#include <memory>
#include <stdexcept>

#include "AtomicFile.h"
#include "CaptureKeys.h"
#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "SampleTimes.h"

namespace {

constexpr const char* DEVICE_GROUP = "device 1";
constexpr const char* OWN_GROUP = "tavrel";
constexpr const char* CAPTURE_FILE = "logic-1";
// What is read of the small entries at most.
constexpr zip_uint64_t MAX_VERSION_BYTES = 16;
constexpr zip_uint64_t MAX_METADATA_BYTES = 64 * 1024;
// The samples are read to their end, so that libzip checks their CRC; a file that declares more
// than this is refused rather than inflated.
constexpr std::uint64_t MAX_SAMPLE_BYTES = std::uint64_t{1} << 30;
constexpr int MAX_UNIT_SIZE = 8;  // sigrok's 64 logic channels

// --- writing ---

// sigrok's notation: the largest of Hz, kHz, MHz, GHz that divides the rate.
std::string SampleRateText(double hz)
{
    auto rate = static_cast<std::uint64_t>(std::max(1.0, hz + 0.5));
    const char* units[] = {"Hz", "kHz", "MHz", "GHz"};
    int unit = 0;
    while (unit < 3 && rate % 1000 == 0) {
        rate /= 1000;
        ++unit;
    }
    return std::to_string(rate) + " " + units[unit];
}

std::string Metadata(const Capture& capture, const ChannelNames& names)
{
    GKeyFile* kf = g_key_file_new();
    g_key_file_set_string(kf, DEVICE_GROUP, "capturefile", CAPTURE_FILE);
    g_key_file_set_integer(kf, DEVICE_GROUP, "total probes", CHANNEL_COUNT);
    g_key_file_set_string(kf, DEVICE_GROUP, "samplerate", SampleRateText(capture.SampleRateHz()).c_str());
    g_key_file_set_integer(kf, DEVICE_GROUP, "total analog", 0);
    for (int n = 0; n < CHANNEL_COUNT; ++n)
        g_key_file_set_string(kf, DEVICE_GROUP, ("probe" + std::to_string(n + 1)).c_str(),
                              names[n].c_str());
    g_key_file_set_integer(kf, DEVICE_GROUP, "unitsize", 1);
    for (const auto& [key, value] : CaptureKeys(capture))
        g_key_file_set_string(kf, OWN_GROUP, key.c_str(), value.c_str());
    gsize length = 0;
    gchar* data = g_key_file_to_data(kf, &length, nullptr);
    std::string text(data, length);
    g_free(data);
    g_key_file_free(kf);
    return text;
}

std::string ZipError(zip_error_t* error) { return zip_error_strerror(error); }

// --- reading ---

struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct KeyFileFree {
    void operator()(GKeyFile* kf) const { g_key_file_free(kf); }
};

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error(why); }

// Up to `limit` bytes of an entry; more than that is not decompressed.
std::string ReadEntry(zip_t* za, zip_int64_t index, zip_uint64_t limit, const char* name)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        Refuse(std::string("cannot read '") + name + "': " + zip_strerror(za));
    std::string bytes(limit, '\0');
    zip_uint64_t done = 0;
    while (done < limit) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + done, limit - done);
        if (n < 0)
            Refuse(std::string("damaged entry '") + name + "': " + zip_file_strerror(file.get()));
        if (n == 0)
            break;
        done += static_cast<zip_uint64_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// Reads an entry of `size` bytes to its end, so that a bad CRC is reported, keeping its bytes in
// `kept` up to `keep` bytes in all. More bytes than the entry declares is a damaged file.
void ReadWholeEntry(zip_t* za, zip_int64_t index, zip_uint64_t size, const char* name, std::string& kept,
                    std::size_t keep)
{
    zip_uint64_t total = 0;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        Refuse(std::string("cannot read '") + name + "': " + zip_strerror(za));
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            Refuse(std::string("damaged entry '") + name + "': " + zip_file_strerror(file.get()));
        if (n == 0)
            return;
        total += static_cast<zip_uint64_t>(n);
        if (total > size)
            Refuse(std::string("damaged entry '") + name + "': more data than its size");
        const std::size_t room = keep - std::min(keep, kept.size());
        kept.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
}

std::string ReadSmallEntry(zip_t* za, const char* name, zip_uint64_t limit)
{
    const zip_int64_t index = zip_name_locate(za, name, 0);
    if (index < 0)
        Refuse(std::string("no '") + name + "' in the file: not a sigrok session");
    std::string bytes = ReadEntry(za, index, limit + 1, name);
    if (bytes.size() > limit)
        Refuse(std::string("'") + name + "' is larger than " + std::to_string(limit) + " bytes");
    return bytes;
}

std::optional<std::string> GetString(GKeyFile* kf, const char* group, const char* key)
{
    gchar* value = g_key_file_get_string(kf, group, key, nullptr);
    if (!value)
        return std::nullopt;
    std::string text(value);
    g_free(value);
    return text;
}

std::optional<long long> GetInteger(GKeyFile* kf, const char* group, const char* key)
{
    const auto text = GetString(kf, group, key);
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || errno != 0)
        Refuse("malformed '" + std::string(key) + "' in metadata: '" + text->substr(0, 40) + "'");
    return value;
}

// "1 MHz", "1.5 MHz", "250 kHz", "857143" as sigrok writes and reads them; 0 when malformed.
double ParseSampleRate(const std::string& text)
{
    const char* s = text.c_str();
    char* end = nullptr;
    const double value = g_ascii_strtod(s, &end);
    if (end == s || !(value > 0) || value > 1e15)
        return 0;
    std::string rest(end);
    rest.erase(0, rest.find_first_not_of(' '));
    double multiplier = 1;
    if (!rest.empty() && (rest[0] == 'k' || rest[0] == 'K' || rest[0] == 'm' || rest[0] == 'M' || rest[0] == 'g' ||
                          rest[0] == 'G')) {
        multiplier = (rest[0] == 'k' || rest[0] == 'K') ? 1e3 : (rest[0] == 'g' || rest[0] == 'G') ? 1e9 : 1e6;
        rest.erase(0, 1);
    }
    if (!rest.empty() && g_ascii_strcasecmp(rest.c_str(), "Hz") != 0)
        return 0;
    return value * multiplier;
}

// The entries that hold the logic samples, in order: "logic-1" or "logic-1-1", "logic-1-2", ...
std::vector<std::pair<std::string, zip_int64_t>> LogicEntries(zip_t* za, const std::string& captureFile)
{
    std::vector<std::pair<std::string, zip_int64_t>> entries;
    if (const zip_int64_t whole = zip_name_locate(za, captureFile.c_str(), 0); whole >= 0)
        entries.emplace_back(captureFile, whole);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t n = 1; n <= count; ++n) {
        const std::string name = captureFile + "-" + std::to_string(n);
        const zip_int64_t index = zip_name_locate(za, name.c_str(), 0);
        if (index < 0)
            break;
        entries.emplace_back(name, index);
    }
    return entries;
}

std::unique_ptr<GKeyFile, KeyFileFree> LoadMetadata(zip_t* za)
{
    const std::string metadata = ReadSmallEntry(za, "metadata", MAX_METADATA_BYTES);
    std::unique_ptr<GKeyFile, KeyFileFree> kf(g_key_file_new());
    GError* parseError = nullptr;
    if (!g_key_file_load_from_data(kf.get(), metadata.data(), metadata.size(), G_KEY_FILE_NONE, &parseError)) {
        const std::string why = parseError ? parseError->message : "unreadable";
        g_clear_error(&parseError);
        Refuse("malformed metadata: " + why);
    }
    return kf;
}

// This program's own keys, from its group of the metadata.
std::map<std::string, std::string> OwnKeys(GKeyFile* kf)
{
    std::map<std::string, std::string> own;
    gsize keyCount = 0;
    if (gchar** keys = g_key_file_get_keys(kf, OWN_GROUP, &keyCount, nullptr)) {
        for (gsize k = 0; k < keyCount; ++k)
            own[keys[k]] = GetString(kf, OWN_GROUP, keys[k]).value_or("");
        g_strfreev(keys);
    }
    return own;
}

OpenResult ReadSession(zip_t* za)
{
    OpenResult result;
    Capture capture;

    std::string version = ReadSmallEntry(za, "version", MAX_VERSION_BYTES);
    version.erase(version.find_last_not_of(" \r\n") + 1);
    if (version != "1" && version != "2")
        Refuse("unsupported session version '" + version.substr(0, 8) + "'");

    const auto kf = LoadMetadata(za);
    if (!g_key_file_has_group(kf.get(), DEVICE_GROUP))
        Refuse("metadata has no [device 1]");

    const auto captureFile = GetString(kf.get(), DEVICE_GROUP, "capturefile");
    if (!captureFile || captureFile->empty())
        Refuse("metadata names no capture file");
    const long long probes = GetInteger(kf.get(), DEVICE_GROUP, "total probes").value_or(0);
    if (probes < 1)
        Refuse("no logic channels in the file");
    const auto unitSize = GetInteger(kf.get(), DEVICE_GROUP, "unitsize");
    if (!unitSize || *unitSize < 1 || *unitSize > MAX_UNIT_SIZE || *unitSize * 8 < probes)
        Refuse("unitsize " + (unitSize ? std::to_string(*unitSize) : std::string("missing")) + " does not fit " +
               std::to_string(probes) + " logic channels");
    if (probes > CHANNEL_COUNT)
        result.warnings.push_back({.kind = FileWarning::Kind::KeptChannels, .count = probes});
    if (const long long analog = GetInteger(kf.get(), DEVICE_GROUP, "total analog").value_or(0); analog > 0)
        result.warnings.push_back({.kind = FileWarning::Kind::LeftOutAnalog, .count = analog});
    gsize groupCount = 0;
    gchar** groups = g_key_file_get_groups(kf.get(), &groupCount);
    int otherDevices = 0;
    for (gsize g = 0; g < groupCount; ++g)
        otherDevices += g_str_has_prefix(groups[g], "device ") && std::string(groups[g]) != DEVICE_GROUP;
    g_strfreev(groups);
    if (otherDevices > 0)
        result.warnings.push_back({.kind = FileWarning::Kind::LeftOutDevices, .count = otherDevices});

    for (int n = 0; n < CHANNEL_COUNT && n < probes; ++n) {
        const std::string key = "probe" + std::to_string(n + 1);
        // glib refuses to give a value that is not UTF-8: its raw form says why it is not used.
        gchar* raw = g_key_file_get_value(kf.get(), DEVICE_GROUP, key.c_str(), nullptr);
        if (!raw)
            continue;
        const auto name = GetString(kf.get(), DEVICE_GROUP, key.c_str());
        const auto problem =
            ChannelNameProblem(name ? std::string_view(*name) : std::string_view(raw), CaptureFormat::SigrokSession);
        g_free(raw);
        if (problem)
            result.warnings.push_back({.kind = FileWarning::Kind::UnusableName, .channel = n, .problem = *problem});
        else if (name && !name->empty())
            capture.channelNames[n] = *name;
    }

    // This program's own keys give the period exactly; other tools' files give a rate.
    if (!ApplyCaptureKeys(OwnKeys(kf.get()), capture)) {
        const double rate = ParseSampleRate(GetString(kf.get(), DEVICE_GROUP, "samplerate").value_or(""));
        if (rate <= 0)
            Refuse("metadata has no valid samplerate");
        if (!PeriodFitsFiles(1e6 / rate))
            Refuse("samplerate out of range (1 sample per day to 1 GHz)");
        capture.sampling = SamplingSetting{1e6 / rate, std::nullopt};
    }

    // The samples: every entry is read to its end, where libzip checks its CRC; the first
    // SAMPLE_COUNT samples are kept.
    const auto unit = static_cast<std::size_t>(*unitSize);
    const auto entries = LogicEntries(za, *captureFile);
    if (entries.empty())
        Refuse("no logic data '" + *captureFile + "' in the file");
    std::uint64_t declared = 0;
    std::vector<zip_uint64_t> sizes;
    for (const auto& entry : entries) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(entry.second), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            Refuse("damaged entry '" + entry.first + "': no size");
        sizes.push_back(st.size);
        declared += st.size;
    }
    if (declared > MAX_SAMPLE_BYTES)
        Refuse("the samples take " + std::to_string(declared) + " bytes, more than " +
               std::to_string(MAX_SAMPLE_BYTES >> 20) + " MiB");
    std::string data;
    const std::size_t wanted = SAMPLE_COUNT * unit;
    for (std::size_t e = 0; e < entries.size(); ++e)
        ReadWholeEntry(za, entries[e].second, sizes[e], entries[e].first.c_str(), data, wanted);
    const std::size_t samples = data.size() / unit;
    if (samples == 0)
        Refuse("no samples in the file");
    const std::uint64_t declaredSamples = declared / unit;
    if (declaredSamples > SAMPLE_COUNT)
        result.warnings.push_back(
            {.kind = FileWarning::Kind::KeptSamples, .count = static_cast<std::int64_t>(declaredSamples)});
    for (std::size_t i = 0; i < SAMPLE_COUNT; ++i)
        capture.samples[i] = static_cast<std::uint8_t>(data[std::min(i, samples - 1) * unit]);
    if (samples < SAMPLE_COUNT)
        result.warnings.push_back({.kind = FileWarning::Kind::FewSamples, .count = static_cast<std::int64_t>(samples)});
    result.capture = std::move(capture);
    return result;
}

// The archive of a source, which it takes over; nullptr with `why` set when it is not a zip.
std::unique_ptr<zip_t, ZipCloser> OpenArchive(zip_source_t* source, std::string& why)
{
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_t, ZipCloser> za(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!za) {
        zip_source_free(source);
        why = "not a readable zip archive: " + ZipError(&error);
    }
    zip_error_fini(&error);
    return za;
}

// A regular file as a source; nullptr with `why` set otherwise.
zip_source_t* FileSource(const std::string& path, std::string& why)
{
    const OpenedFile file = OpenRegularFile(path);
    if (file.fd < 0) {
        why = file.error;
        return nullptr;
    }
    FILE* stream = ::fdopen(file.fd, "rb");
    if (!stream) {
        ::close(file.fd);
        why = "cannot open: out of memory";
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    if (!source) {
        std::fclose(stream);
        why = "cannot open: " + ZipError(&error);
    }
    zip_error_fini(&error);
    return source;
}

OpenResult ReadFromSource(zip_source_t* source)
{
    std::string why;
    const auto za = OpenArchive(source, why);
    if (!za)
        return Failed<OpenResult>(why);
    try {
        return ReadSession(za.get());
    } catch (const std::runtime_error& e) {
        return Failed<OpenResult>(e.what());
    }
}

}  // namespace

EncodeResult EncodeSigrokSession(const Capture& capture)
{
    const FileChannelNames names = NamesForFile(capture.channelNames, CaptureFormat::SigrokSession);
    if (!names.error.empty())
        return Failed<EncodeResult>(names.error);
    const std::string version = "2";
    const std::string metadata = Metadata(capture, names.names);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out)
        return Failed<EncodeResult>("cannot build the archive: " + ZipError(&error));
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(out);
        zip_source_free(out);
        return Failed<EncodeResult>("cannot build the archive: " + ZipError(&error));
    }
    // The two small entries are stored as they are; only the samples are worth compressing.
    const auto add = [&](const char* name, const void* data, std::size_t size, zip_int32_t method) {
        zip_source_t* s = zip_source_buffer(za, data, size, 0);
        if (!s)
            return false;
        const zip_int64_t index = zip_file_add(za, name, s, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(s);
            return false;
        }
        // The fastest deflate: a capture compresses well at any level, and a save must be quick.
        return zip_set_file_compression(za, static_cast<zip_uint64_t>(index), method, method == ZIP_CM_STORE ? 0 : 1) ==
               0;
    };
    const std::string logic = std::string(CAPTURE_FILE) + "-1";
    if (!add("version", version.data(), version.size(), ZIP_CM_STORE) ||
        !add("metadata", metadata.data(), metadata.size(), ZIP_CM_STORE) ||
        !add(logic.c_str(), capture.samples.data(), capture.samples.size(), ZIP_CM_DEFLATE) || zip_close(za) != 0) {
        const std::string why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(out);
        return Failed<EncodeResult>("cannot build the archive: " + why);
    }

    EncodeResult result;
    zip_stat_t st;
    if (zip_source_stat(out, &st) != 0 || zip_source_open(out) != 0) {
        zip_source_free(out);
        return Failed<EncodeResult>("cannot build the archive");
    }
    result.bytes.resize(st.size);
    const zip_int64_t n = zip_source_read(out, result.bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    if (n != static_cast<zip_int64_t>(st.size))
        return Failed<EncodeResult>("cannot build the archive");
    return result;
}

OpenResult OpenSigrokSession(const std::string& path)
{
    std::string why;
    zip_source_t* source = FileSource(path, why);
    if (!source)
        return Failed<OpenResult>(why);
    return ReadFromSource(source);
}

bool IsOwnSigrokSession(const std::string& path)
{
    std::string why;
    zip_source_t* source = FileSource(path, why);
    if (!source)
        return false;
    const auto za = OpenArchive(source, why);
    if (!za)
        return false;
    try {
        Capture scratch;
        return ApplyCaptureKeys(OwnKeys(LoadMetadata(za.get()).get()), scratch);
    } catch (const std::runtime_error&) {
        return false;
    }
}

OpenResult DecodeSigrokSession(std::string_view bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source)
        return Failed<OpenResult>("cannot read the archive");
    return ReadFromSource(source);
}

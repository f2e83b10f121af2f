// The sigrok session file (.sr): a zip with "version", a "metadata" key file and the logic
// samples in "logic-1" (version 1) or in chunks "logic-1-1", "logic-1-2", ... (version 2, which
// is what is written). libsigrok, sigrok-cli and PulseView read it.
#include <glib.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <cinttypes>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "AtomicFile.h"
#include "CaptureKeys.h"
#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "MemoryBudget.h"
#include "SampleClock.h"
#include "SampleTimes.h"

namespace {

constexpr const char* DEVICE_GROUP = "device 1";
constexpr const char* OWN_GROUP = "tavrel";
constexpr const char* CAPTURE_FILE = "logic-1";
// What is read of the small entries at most.
constexpr zip_uint64_t MAX_VERSION_BYTES = 16;
constexpr zip_uint64_t MAX_METADATA_BYTES = 64 * 1024;
// The samples are written in chunks of about this size, as sigrok writes them.
constexpr std::size_t CHUNK_BYTES = 4 * 1024 * 1024;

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

std::string Metadata(const LogicData& data, const std::vector<std::string>& names)
{
    GKeyFile* kf = g_key_file_new();
    g_key_file_set_string(kf, DEVICE_GROUP, "capturefile", CAPTURE_FILE);
    g_key_file_set_integer(kf, DEVICE_GROUP, "total probes", static_cast<gint>(names.size()));
    // Without a rate the key is left out, as sigrok does: times are sample numbers.
    if (const SampleClock clock = ClockOf(data.sampling, NO_OPERATOR_PERIOD); clock.setting)
        g_key_file_set_string(kf, DEVICE_GROUP, "samplerate", SampleRateText(clock.RateHz()).c_str());
    g_key_file_set_integer(kf, DEVICE_GROUP, "total analog", 0);
    for (std::size_t n = 0; n < names.size(); ++n)
        g_key_file_set_string(kf, DEVICE_GROUP, ("probe" + std::to_string(n + 1)).c_str(), names[n].c_str());
    g_key_file_set_integer(kf, DEVICE_GROUP, "unitsize", static_cast<gint>(data.unitSize));
    for (const auto& [key, value] : CaptureKeys(data))
        g_key_file_set_string(kf, OWN_GROUP, key.c_str(), value.c_str());
    gsize length = 0;
    gchar* bytes = g_key_file_to_data(kf, &length, nullptr);
    std::string text(bytes, length);
    g_free(bytes);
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

// Hands an entry of `size` bytes to `take` block by block, read to its end so that libzip checks
// its CRC. More bytes than the entry declares is a damaged file. False when `take` asked to stop.
bool ReadWholeEntry(zip_t* za, zip_int64_t index, zip_uint64_t size, const std::string& name,
                    const std::function<bool(const std::uint8_t*, std::size_t)>& take)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        Refuse("cannot read '" + name + "': " + zip_strerror(za));
    constexpr zip_uint64_t BLOCK = 1 << 20;
    std::vector<std::uint8_t> block(BLOCK);
    zip_uint64_t done = 0;
    for (;;) {
        // Past the declared size one more byte is asked for: none must come, and the end is reached.
        const zip_uint64_t want = done < size ? std::min(size - done, BLOCK) : 1;
        const zip_int64_t n = zip_fread(file.get(), block.data(), want);
        if (n < 0)
            Refuse("damaged entry '" + name + "': " + zip_file_strerror(file.get()));
        if (n == 0) {
            // Fewer bytes than declared: the size that bounded every reader was a lie.
            if (done < size)
                Refuse("damaged entry '" + name + "': " + std::to_string(done) + " of the " + std::to_string(size) +
                       " bytes it declares");
            return true;
        }
        if (done >= size)
            Refuse("damaged entry '" + name + "': more data than its size");
        done += static_cast<zip_uint64_t>(n);
        if (!take(block.data(), static_cast<std::size_t>(n)))
            return false;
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

// "1 MHz", "1.5 MHz", "250 kHz", "857143" as sigrok writes and reads them; 0 for "0" (sigrok
// reads that as no rate); -1 when malformed.
double ParseSampleRate(const std::string& text)
{
    const char* s = text.c_str();
    char* end = nullptr;
    const double value = g_ascii_strtod(s, &end);
    if (end == s || !(value >= 0) || value > 1e15)
        return -1;
    if (value == 0)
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
        return -1;
    return value * multiplier;
}

// The number of a chunk's name ("logic-1-12" of "logic-1": 12), as sigrok writes it; 0 for any
// other name.
zip_int64_t ChunkNumber(std::string_view name, const std::string& captureFile)
{
    if (name.size() <= captureFile.size() + 1 || !name.starts_with(captureFile) || name[captureFile.size()] != '-')
        return 0;
    const std::string_view digits = name.substr(captureFile.size() + 1);
    zip_int64_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || number > (INT64_MAX - 9) / 10)
            return 0;
        number = number * 10 + (c - '0');
    }
    return digits[0] == '0' ? 0 : number;
}

// The entries that hold the logic samples, in order: "logic-1" or "logic-1-1", "logic-1-2", ...
// The chunks follow each other without a gap: sigrok reads up to the first missing one, so a
// later chunk past a gap would be left out silently. Such a file is damaged and refused.
std::vector<std::pair<std::string, zip_int64_t>> LogicEntries(zip_t* za, const std::string& captureFile)
{
    std::vector<std::pair<std::string, zip_int64_t>> entries;
    if (const zip_int64_t whole = zip_name_locate(za, captureFile.c_str(), 0); whole >= 0)
        entries.emplace_back(captureFile, whole);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_int64_t chunks = 0;
    for (zip_int64_t n = 1; n <= count; ++n) {
        const std::string name = captureFile + "-" + std::to_string(n);
        const zip_int64_t index = zip_name_locate(za, name.c_str(), 0);
        if (index < 0)
            break;
        entries.emplace_back(name, index);
        chunks = n;
    }
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(index), 0);
        if (name && ChunkNumber(name, captureFile) > chunks)
            Refuse("chunk '" + captureFile + "-" + std::to_string(chunks + 1) + "' is missing, '" + name +
                   "' follows it: the file is damaged");
    }
    return entries;
}

// Deflate gives at most 1032 bytes for one byte it keeps: a larger size is a lie.
constexpr zip_uint64_t MAX_DEFLATE_RATIO = 1032;
constexpr zip_uint64_t SMALL_ENTRY_SLACK = 1024;

// The size an entry declares, checked against what its compressed bytes can hold before any of
// them is read.
zip_uint64_t DeclaredSize(zip_t* za, zip_int64_t index, const std::string& name)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        Refuse("damaged entry '" + name + "': no size");
    if ((st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD)) {
        const bool stored = st.comp_method == ZIP_CM_STORE;
        const bool deflated = st.comp_method == ZIP_CM_DEFLATE;
        const zip_uint64_t most = st.comp_size > (UINT64_MAX - SMALL_ENTRY_SLACK) / MAX_DEFLATE_RATIO
                                      ? UINT64_MAX
                                      : st.comp_size * MAX_DEFLATE_RATIO + SMALL_ENTRY_SLACK;
        const std::string declares = "damaged entry '" + name + "': it declares " + std::to_string(st.size) + " bytes";
        if (stored && st.size != st.comp_size)
            Refuse(declares + " but stores " + std::to_string(st.comp_size));
        if (deflated && st.size > most)
            Refuse(declares + ", more than its " + std::to_string(st.comp_size) + " compressed bytes can hold");
    }
    return st.size;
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

// What a session holds, before its samples: the data's shape (no units), its warnings, and the
// entries with the samples and their declared sizes.
struct SessionShape {
    LogicOpenResult result;
    LogicData data;
    std::vector<std::pair<std::string, zip_int64_t>> entries;
    std::vector<zip_uint64_t> sizes;
    std::uint64_t declaredBytes = 0;
};

SessionShape ReadShape(zip_t* za)
{
    SessionShape shape;
    LogicOpenResult& result = shape.result;
    LogicData& data = shape.data;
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
    // A unit may hold fewer channels than "total probes" declares (sigrok wrote such files): only
    // the channels the unit holds carry samples.
    const long long unitSize =
        GetInteger(kf.get(), DEVICE_GROUP, "unitsize").value_or(static_cast<long long>(UnitSizeFor(int(std::min(probes, 64LL)))));
    if (unitSize < 1 || unitSize > static_cast<long long>(MAX_UNIT_SIZE))
        Refuse("unitsize " + std::to_string(unitSize) + " does not fit " + std::to_string(probes) + " logic channels");
    data.unitSize = static_cast<std::size_t>(unitSize);
    const int channels = static_cast<int>(std::min(probes, unitSize * 8));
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

    // A channel without a "probeN" key (disabled in sigrok) keeps its samples, and the name sigrok
    // gives it: its index from 0 ("7" for the eighth), so that a decoder set-up written for
    // sigrok-cli finds it. Our own files name every channel.
    data.channelNames = DefaultChannelNameList(channels);
    for (int n = 0; n < channels; ++n) {
        const std::string key = "probe" + std::to_string(n + 1);
        // glib refuses to give a value that is not UTF-8: its raw form says why it is not used.
        gchar* raw = g_key_file_get_value(kf.get(), DEVICE_GROUP, key.c_str(), nullptr);
        if (!raw) {
            data.channelNames[n] = std::to_string(n);
            continue;
        }
        const auto name = GetString(kf.get(), DEVICE_GROUP, key.c_str());
        const auto problem =
            ChannelNameProblem(name ? std::string_view(*name) : std::string_view(raw), CaptureFormat::SigrokSession);
        g_free(raw);
        if (problem)
            result.warnings.push_back({.kind = FileWarning::Kind::UnusableName, .channel = n, .problem = *problem});
        else if (name && !name->empty())
            data.channelNames[n] = *name;
    }

    // This program's own keys give the period exactly; other tools' files give a rate, or none
    // (times are then sample numbers).
    if (!ApplyCaptureKeys(OwnKeys(kf.get()), data)) {
        if (const auto rateText = GetString(kf.get(), DEVICE_GROUP, "samplerate")) {
            const double rate = ParseSampleRate(*rateText);
            if (rate < 0)
                Refuse("metadata has no valid samplerate");
            if (rate > 0 && !PeriodFitsFiles(1e6 / rate))
                Refuse("samplerate out of range (1 sample per day to 1 GHz)");
            if (rate > 0)
                data.sampling = SamplingSetting{1e6 / rate, std::nullopt};
        }
    }

    // The samples: every entry is read to its end, where libzip checks its CRC.
    shape.entries = LogicEntries(za, *captureFile);
    const auto& entries = shape.entries;
    if (entries.empty())
        Refuse("no logic data '" + *captureFile + "' in the file");
    for (const auto& entry : entries) {
        const zip_uint64_t size = DeclaredSize(za, entry.second, entry.first);
        // Sizes that add up past 2^64 would wrap to a small sum that passes every bound.
        if (size > UINT64_MAX - shape.declaredBytes)
            Refuse("damaged file: the sizes of its chunks add up to more than 2^64 bytes");
        shape.sizes.push_back(size);
        shape.declaredBytes += size;
    }
    return shape;
}

// Every sample held: what the entries declare is checked against the bound before anything is
// allocated.
LogicOpenResult ReadSession(zip_t* za, const HoldLimit& limit)
{
    SessionShape shape = ReadShape(za);
    if (shape.declaredBytes > limit.bytes)
        Refuse("the samples take more than " + std::to_string(limit.bytes >> 20) + " MiB, more than is held");
    if (const std::uint64_t samples = shape.declaredBytes / shape.data.unitSize; samples > limit.samples) {
        LogicOpenResult refused = Failure{"the file holds " + std::to_string(samples) + " samples, more than the " +
                                          std::to_string(limit.samples) + " that are held"};
        refused.samplesOverLimit = samples;
        return refused;
    }
    if (shape.declaredBytes > limit.memory)
        Refuse(MemoryRefusal(shape.declaredBytes, limit.memory));
    LogicData& data = shape.data;
    // Room for what is declared (within the bound), so that the samples are never copied as they
    // grow; only what arrives is ever touched, so a forged size costs address space, not memory.
    data.units.reserve(static_cast<std::size_t>(shape.declaredBytes));
    const auto append = [&](const std::uint8_t* bytes, std::size_t n) {
        data.units.insert(data.units.end(), bytes, bytes + n);
        return true;
    };
    for (std::size_t e = 0; e < shape.entries.size(); ++e)
        ReadWholeEntry(za, shape.entries[e].second, shape.sizes[e], shape.entries[e].first, append);
    // A last unit that is not whole is not a sample. A session without samples is read as sigrok
    // reads it: empty.
    data.units.resize(data.units.size() / data.unitSize * data.unitSize);
    shape.result.data = std::move(data);
    return std::move(shape.result);
}

// The samples handed on as they are read, whole units only, none held.
LogicOpenResult StreamSession(zip_t* za, const LogicStreamCallbacks& to)
{
    SessionShape shape = ReadShape(za);
    const std::size_t unit = shape.data.unitSize;
    if (!to.shape(shape.data, shape.declaredBytes / unit)) {
        shape.result.data = std::move(shape.data);
        return std::move(shape.result);
    }
    // The bytes of a unit that an entry's block splits wait for the rest of it.
    std::vector<std::uint8_t> pending;
    const auto take = [&](const std::uint8_t* bytes, std::size_t n) {
        if (!pending.empty()) {
            const std::size_t more = std::min(unit - pending.size(), n);
            pending.insert(pending.end(), bytes, bytes + more);
            bytes += more;
            n -= more;
            if (pending.size() < unit)
                return true;
            if (!to.units(pending))
                return false;
            pending.clear();
        }
        const std::size_t whole = n / unit * unit;
        if (whole > 0 && !to.units({bytes, whole}))
            return false;
        pending.assign(bytes + whole, bytes + n);
        return true;
    };
    // Each chunk goes on block by block as it is unpacked, its CRC checked at its end: the decoder
    // process decodes one block while the next is unpacked. Held back until its CRC is checked, a
    // chunk cost a one-chunk decode a tenth of its time; what a damaged chunk handed on before its
    // end is followed by the error, and a file being written is then removed whole.
    for (std::size_t e = 0; e < shape.entries.size(); ++e) {
        const auto& [name, index] = shape.entries[e];
        if (!ReadWholeEntry(za, index, shape.sizes[e], name, take))
            break;
    }
    shape.result.data = std::move(shape.data);
    return std::move(shape.result);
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

template <typename Read>
LogicOpenResult ReadFromSource(zip_source_t* source, Read read)
{
    std::string why;
    const auto za = OpenArchive(source, why);
    if (!za)
        return Failure{why};
    try {
        return read(za.get());
    } catch (const std::runtime_error& e) {
        return Failure{e.what()};
    } catch (const std::bad_alloc&) {
        return Failure{OUT_OF_MEMORY};
    }
}

}  // namespace

namespace {

// The archive is made in memory (compressed), then written.
EncodeResult ArchiveOf(const LogicData& data)
{
    const FileChannelNameList names = NamesForFile(data.channelNames, CaptureFormat::SigrokSession);
    if (!names.Ok())
        return Failure{names.error};
    const std::string version = "2";
    const std::string metadata = Metadata(data, names.names);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out)
        return Failure{"cannot build the archive: " + ZipError(&error)};
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(out);
        zip_source_free(out);
        return Failure{"cannot build the archive: " + ZipError(&error)};
    }
    // The two small entries are stored as they are; only the samples are worth compressing.
    const auto add = [&](const std::string& name, const void* bytes, std::size_t size, zip_int32_t method) {
        zip_source_t* s = zip_source_buffer(za, bytes, size, 0);
        if (!s)
            return false;
        const zip_int64_t index = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(s);
            return false;
        }
        // The fastest deflate: a capture compresses well at any level, and a save must be quick.
        return zip_set_file_compression(za, static_cast<zip_uint64_t>(index), method, method == ZIP_CM_STORE ? 0 : 1) ==
               0;
    };
    bool added = add("version", version.data(), version.size(), ZIP_CM_STORE) &&
                 add("metadata", metadata.data(), metadata.size(), ZIP_CM_STORE);
    // Whole units in every chunk.
    const std::size_t chunk = CHUNK_BYTES / data.unitSize * data.unitSize;
    for (std::size_t at = 0, n = 1; added && (at < data.units.size() || n == 1); at += chunk, ++n)
        added = add(std::string(CAPTURE_FILE) + "-" + std::to_string(n), data.units.data() + at,
                    std::min(chunk, data.units.size() - at), ZIP_CM_DEFLATE);
    if (!added || zip_close(za) != 0) {
        const std::string why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(out);
        return Failure{"cannot build the archive: " + why};
    }

    EncodeResult result;
    zip_stat_t st;
    if (zip_source_stat(out, &st) != 0 || zip_source_open(out) != 0) {
        zip_source_free(out);
        return Failure{"cannot build the archive"};
    }
    result.bytes.resize(st.size);
    const zip_int64_t n = zip_source_read(out, result.bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    if (n != static_cast<zip_int64_t>(st.size))
        return Failure{"cannot build the archive"};
    return result;
}

}  // namespace

Outcome WriteSigrokSession(const LogicData& data, ByteSink& sink)
{
    const EncodeResult archive = ArchiveOf(data);
    if (!archive.Ok())
        return Failure{archive.error};
    return SinkTook(sink.Write(archive.bytes));
}

LogicOpenResult OpenSigrokSession(const std::string& path, const HoldLimit& limit)
{
    std::string why;
    zip_source_t* source = FileSource(path, why);
    if (!source)
        return Failure{why};
    return ReadFromSource(source, [&limit](zip_t* za) { return ReadSession(za, limit); });
}

LogicOpenResult StreamSigrokSession(const std::string& path, const LogicStreamCallbacks& to)
{
    std::string why;
    zip_source_t* source = FileSource(path, why);
    if (!source)
        return Failure{why};
    return ReadFromSource(source, [&](zip_t* za) { return StreamSession(za, to); });
}

LogicOpenResult StreamSigrokSessionFrom(int fd, std::string head, const LogicStreamCallbacks& to)
{
    const std::uint64_t budget = MemoryForSamples();
    const ReadResult bytes =
        ReadDescriptorCapped(fd, std::move(head), static_cast<std::size_t>(std::min<std::uint64_t>(budget, SIZE_MAX)));
    if (!bytes.Ok())
        return Failure{"the session holds " + bytes.error + ", more than the memory free to hold it now"};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.bytes.data(), bytes.bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source)
        return Failure{"cannot read the archive"};
    return ReadFromSource(source, [&](zip_t* za) { return StreamSession(za, to); });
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
        LogicData scratch;
        return ApplyCaptureKeys(OwnKeys(LoadMetadata(za.get()).get()), scratch);
    } catch (const std::runtime_error&) {
        return false;
    }
}

LogicOpenResult DecodeSigrokSession(std::string_view bytes) { return DecodeSigrokSession(bytes, MAX_HELD_SAMPLE_BYTES); }

LogicOpenResult DecodeSigrokSession(std::string_view bytes, std::uint64_t maxHeldBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source)
        return Failure{"cannot read the archive"};
    return ReadFromSource(source, [maxHeldBytes](zip_t* za) { return ReadSession(za, HoldLimit{maxHeldBytes}); });
}

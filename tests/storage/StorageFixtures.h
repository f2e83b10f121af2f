#pragma once
// Captures and hand-made files for the storage tests.
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "EmulatedAnalyzer.h"
#include "LogicData.h"

// A temporary folder, removed with everything in it.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A capture of the emulated analyzer's signals with everything a read-back records.
inline LogicData EmulatorCapture(TimeBase timeBase = {1, 5}, double operatorPeriodUs = 1.0)
{
    LogicData c = ReadBackData(EmulatedAnalyzer::Signals(timeBase.prescalerCode, timeBase.timerCount),
                               ChannelNames{"CLK", "SQ", "RX", "PWM", "C0", "C1", "C2", "slow line"},
                               SamplingSetting{operatorPeriodUs, timeBase});
    c.readBackAt = std::chrono::system_clock::time_point(std::chrono::microseconds(1'765'789'000'123'456));
    return c;
}

// Every channel toggles at every sample: the most changes a file can hold.
inline LogicData WorstCaseCapture()
{
    SampleArray samples{};
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i & 1) ? 0xFF : 0x00;
    return ReadBackData(samples, DefaultChannelNames(), SamplingSetting{0.5, TimeBase{1, 2}});
}

// A zip archive in memory from (name, content) pairs; `store` keeps the contents uncompressed.
inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries, bool store = false)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(za, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(za, name.c_str(), source, 0);
        if (store)
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(za);
    zip_stat_t st;
    zip_source_stat(out, &st);
    zip_source_open(out);
    std::string bytes(st.size, '\0');
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

// metadata of another tool's session: no keys of this program.
inline std::string ForeignMetadata(const std::string& deviceLines)
{
    return "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n" + deviceLines;
}

// A session file as the field's tools write it: version 1 holds the samples in one "logic-1", version 2
// in chunks "logic-1-1", "logic-1-2", ... of `chunkBytes`. `deviceLines` follow "capturefile".
inline std::string FieldSession(int version, const std::string& deviceLines, const std::string& units,
                                std::size_t chunkBytes)
{
    std::vector<std::pair<std::string, std::string>> entries{
        {"version", std::to_string(version)}, {"metadata", ForeignMetadata(deviceLines)}};
    if (version == 1) {
        entries.emplace_back("logic-1", units);
    } else {
        for (std::size_t at = 0, n = 1; at < units.size(); at += chunkBytes, ++n)
            entries.emplace_back("logic-1-" + std::to_string(n), units.substr(at, chunkBytes));
    }
    return MakeZip(entries);
}

// `samples` units of `unitSize` bytes with levels that change now and then on every channel, the
// same for the same arguments.
inline std::string SparseUnits(std::size_t samples, std::size_t unitSize, std::uint32_t seed = 1)
{
    std::string units(samples * unitSize, '\0');
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < units.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // Mostly the byte of the sample before: a unit changes about every eighth sample.
        units[i] = (i >= unitSize && (state >> 24) > 32) ? units[i - unitSize] : static_cast<char>(state >> 13);
    }
    return units;
}

// --- zips that lie ---

inline std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// An entry of a zip made byte by byte: `bytes` as the archive holds them, `declaredSize` what its
// headers say they unpack to, `method` 0 (stored), 8 (deflate) or 12 (bzip2).
struct CraftedEntry {
    std::string name;
    std::string bytes;
    std::uint64_t declaredSize;
    std::uint16_t method = 0;
};

// A zip such as libzip never writes: entries that declare any size over any bytes. Sizes past
// 32 bits go into zip64 fields of both headers.
inline std::string CraftedZip(const std::vector<CraftedEntry>& entries)
{
    const auto le = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
    };
    std::string out, central;
    for (const CraftedEntry& e : entries) {
        const bool wide = e.declaredSize >= 0xFFFFFFFFu;
        std::string extra;
        if (wide) {
            le(extra, 1, 2);
            le(extra, 16, 2);
            le(extra, e.declaredSize, 8);
            le(extra, e.bytes.size(), 8);
        }
        // Only stored entries are ever read through: their CRC is that of their bytes.
        const std::uint32_t crc = e.method == 0 ? Crc32(e.bytes) : 0;
        const auto common = [&](std::string& h) {
            le(h, wide ? 45 : 20, 2);  // version needed
            le(h, 0, 2);               // flags
            le(h, e.method, 2);
            le(h, 0, 2);     // time
            le(h, 0x21, 2);  // 1980-01-01
            le(h, crc, 4);
            le(h, wide ? 0xFFFFFFFFu : e.bytes.size(), 4);
            le(h, wide ? 0xFFFFFFFFu : e.declaredSize, 4);
            le(h, e.name.size(), 2);
            le(h, extra.size(), 2);
        };
        const std::size_t offset = out.size();
        le(out, 0x04034b50, 4);
        common(out);
        out += e.name + extra + e.bytes;
        le(central, 0x02014b50, 4);
        le(central, 45, 2);  // made by
        common(central);
        le(central, 0, 2);  // comment
        le(central, 0, 2);  // disk
        le(central, 0, 2);  // internal attributes
        le(central, 0, 4);  // external attributes
        le(central, offset, 4);
        central += e.name + extra;
    }
    const std::size_t centralAt = out.size();
    out += central;
    le(out, 0x06054b50, 4);
    le(out, 0, 4);
    le(out, entries.size(), 2);
    le(out, entries.size(), 2);
    le(out, central.size(), 4);
    le(out, centralAt, 4);
    le(out, 0, 2);
    return out;
}

// A zip of MakeZip's with `name`'s declared (unpacked) size changed in both of its headers.
inline std::string WithDeclaredSize(std::string zip, const std::string& name, std::uint32_t size)
{
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8);
    };
    const auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>(size >> (8 * i));
    };
    for (std::size_t at = 0; (at = zip.find("PK", at)) != std::string::npos && at + 46 < zip.size(); ++at) {
        if (zip.compare(at, 4, std::string("PK\3\4", 4)) == 0 && u16(at + 26) == name.size() &&
            zip.compare(at + 30, name.size(), name) == 0)
            put(at + 22);
        if (zip.compare(at, 4, std::string("PK\1\2", 4)) == 0 && u16(at + 28) == name.size() &&
            zip.compare(at + 46, name.size(), name) == 0)
            put(at + 24);
    }
    return zip;
}

#pragma once
// Captures and hand-made files for the storage tests.
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Capture.h"
#include "EmulatedAnalyzer.h"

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
inline Capture EmulatorCapture(TimeBase timeBase = {1, 5}, double operatorPeriodUs = 1.0)
{
    Capture c;
    c.samples = EmulatedAnalyzer::Signals(timeBase.prescalerCode, timeBase.timerCount);
    c.sampling = {operatorPeriodUs, timeBase};
    c.channelNames = {"CLK", "SQ", "RX", "PWM", "C0", "C1", "C2", "slow line"};
    c.readBackAt = std::chrono::system_clock::time_point(std::chrono::microseconds(1'765'789'000'123'456));
    return c;
}

// Every channel toggles at every sample: the most changes a file can hold.
inline Capture WorstCaseCapture()
{
    Capture c;
    for (std::size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = (i & 1) ? 0xFF : 0x00;
    c.sampling = {0.5, TimeBase{1, 2}};
    return c;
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

#pragma once
// Captures of the emulated analyzer written to a temporary folder, and the field's own decoder
// command, sigrok-cli, run on them.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Capture.h"
#include "EmulatedAnalyzer.h"

// A capture as the emulated analyzer takes it at this time base.
inline Capture EmulatedCapture(std::uint8_t prescalerCode, std::uint8_t timerCount)
{
    Capture capture;
    capture.samples = EmulatedAnalyzer::Signals(prescalerCode, timerCount);
    capture.sampling.timeBase = TimeBase{prescalerCode, timerCount};
    return capture;
}

// One folder for the test program's files, removed when the program ends.
inline std::filesystem::path TempFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-decode-XXXXXX").string();
            path = mkdtemp(pattern.data());
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// The samples as a raw file: byte i is sample i.
inline std::string WriteRaw(const Capture& capture, const std::string& name)
{
    const std::string path = (TempFolder() / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(capture.samples.data()), static_cast<std::streamsize>(capture.samples.size()));
    return path;
}

struct CommandOutput {
    std::string out;
    int status = -1;
};

inline CommandOutput RunShell(const std::string& command)
{
    CommandOutput result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    result.status = pclose(pipe);
    return result;
}

// sigrok-cli's input options for a raw file of this capture: channels "0".."7".
inline std::string SigrokRawInput(const std::string& path, std::uint64_t rateHz)
{
    return "-I binary:numchannels=8:samplerate=" + std::to_string(rateHz) + " -i '" + path + "'";
}

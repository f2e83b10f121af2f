#pragma once
// Captures of the emulated analyzer written to a temporary folder, the field's own decoder
// command, sigrok-cli, run on them, and a look at the decoder processes from outside.
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EmulatedAnalyzer.h"
#include "LogicData.h"

// A capture as the emulated analyzer takes it at this time base: a read-back's worth of samples,
// channels D1-D8, the operator's period as at start.
inline LogicData EmulatedCapture(std::uint8_t prescalerCode, std::uint8_t timerCount)
{
    return ReadBackData(EmulatedAnalyzer::Signals(prescalerCode, timerCount), DefaultChannelNames(),
                        SamplingSetting{INITIAL_PERIOD_US, TimeBase{prescalerCode, timerCount}});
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

// The samples as a raw file: the units one after the other (byte i is sample i for one byte a unit).
inline std::string WriteRaw(const LogicData& capture, const std::string& name)
{
    const std::string path = (TempFolder() / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(capture.units.data()), static_cast<std::streamsize>(capture.units.size()));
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

// The running processes named `name` that the process `parent` started, as /proc shows them; one
// that has ended but is not yet reaped does not count.
inline std::vector<pid_t> ChildProcessesNamed(const std::string& name, pid_t parent)
{
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0;
        std::istringstream(line.substr(close + 1)) >> state >> ppid;
        if (line.substr(open + 1, close - open - 1) == name && ppid == parent && state != 'Z')
            found.push_back(static_cast<pid_t>(std::stol(line.substr(0, open))));
    }
    return found;
}

// The decoder processes (tavrel-decode) that the process `parent` started and that still run.
inline std::vector<pid_t> DecoderProcesses(pid_t parent = getpid()) { return ChildProcessesNamed("tavrel-decode", parent); }

// Whether a running (not ended) process with this id exists.
inline bool ProcessRuns(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Waits up to `bound` for `done` to hold, looking every 10 ms; whether it did.
template <typename Done>
bool WithinBound(std::chrono::milliseconds bound, Done&& done)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The shared objects of the decoder library or of Python that this process has mapped, one per
// line; empty when it has none (the decoders run in their own process).
inline std::string DecoderLibrariesInThisProcess()
{
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line))
        if (line.find("libsigrokdecode") != std::string::npos || line.find("libpython") != std::string::npos)
            found += line + "\n";
    return found;
}

#include "SrdLibrary.h"

#include <dlfcn.h>
#include <libsigrokdecode/libsigrokdecode.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace srd_library {
namespace {

// Decoders log from their own threads.
std::mutex logMutex;
std::vector<std::string> logLines;

int KeepLogLine(void*, int level, const char* format, va_list args)
{
    // Errors only: warnings do not stop a decoder.
    if (level > SRD_LOG_ERR)
        return SRD_OK;
    char line[2048];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard lock(logMutex);
    logLines.emplace_back(line);
    return SRD_OK;
}

// Python's start-up imports its "site" module, which runs every .pth file of the machine's
// site-packages (and sitecustomize) before the first decoder is loaded. Decoders import only the
// standard library and the decoder library's own module, so the decoder process goes without it,
// as "python3 -S" does. Looked up at run time: the flag is Python's and may go in later versions.
void SkipPythonSite()
{
    if (auto* noSite = static_cast<int*>(dlsym(RTLD_DEFAULT, "Py_NoSiteFlag")))
        *noSite = 1;
}

}  // namespace

Outcome Start()
{
    static int started = SRD_ERR;
    static bool tried = false;
    if (!tried) {
        tried = true;
        srd_log_callback_set(KeepLogLine, nullptr);
        srd_log_loglevel_set(SRD_LOG_WARN);
        SkipPythonSite();
        // nullptr: the installed decoders, and SIGROKDECODE_DIR when it is set.
        started = srd_init(nullptr);
    }
    if (started != SRD_OK)
        return Failure{std::string("the protocol decoder library could not start: ") + srd_strerror(started)};
    return {};
}

LoadedDecoder Load(const std::string& id)
{
    if (Outcome started = Start(); !started.Ok())
        return Failure{std::move(started.error)};
    if (srd_decoder* loaded = srd_decoder_get_by_id(id.c_str()))
        return LoadedDecoder(loaded);
    TakeLog();
    if (srd_decoder_load(id.c_str()) != SRD_OK) {
        std::string why = "protocol decoder '" + id + "' is not installed or does not load";
        const std::vector<std::string> log = TakeLog();
        if (!log.empty())
            why += ": " + log.front().substr(0, log.front().find('\n'));
        return Failure{std::move(why)};
    }
    return LoadedDecoder(srd_decoder_get_by_id(id.c_str()));
}

std::vector<std::string> TakeLog()
{
    std::lock_guard lock(logMutex);
    std::vector<std::string> taken;
    taken.swap(logLines);
    return taken;
}

}  // namespace srd_library

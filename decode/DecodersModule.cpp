// The programs' side of the protocol decoders: the decoder module (everything that links
// libsigrokdecode, and through it Python and glib) is loaded on the first use of a decoder, so
// that a program that never decodes never loads the interpreter. The public functions of
// DecoderCatalog.h and DecodeRun.h forward to the module's table (DecodersModuleAbi.h).
#include <dlfcn.h>

#include <optional>
#include <string>

#include "decode/DecodeRun.h"
#include "decode/DecoderCatalog.h"
#include "decode/DecodersModuleAbi.h"
#include "decode/DecodersModuleForTests.h"
#include "decode/DecodersModulePlaces.h"

namespace {

std::optional<std::filesystem::path> fileForTests;

struct LoadedModule {
    const DecodersModuleTable* table = nullptr;
    std::string error;  // one line when there is no table
};

std::filesystem::path RunningProgram()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

// dlerror() without the file name it starts with, which the message gives once already.
std::string LoaderError(const std::filesystem::path& file)
{
    const char* raw = dlerror();
    std::string why = raw ? raw : "unknown error";
    const std::string prefix = file.string() + ": ";
    if (why.starts_with(prefix))
        why.erase(0, prefix.size());
    return why;
}

LoadedModule Load()
{
    const std::vector<std::filesystem::path> candidates =
        fileForTests ? std::vector{*fileForTests} : DecodersModuleCandidates(RunningProgram(), BuiltDecodersModulePlaces());
    if (candidates.empty())
        return {nullptr, "the protocol decoder module cannot be found: the running program's path is unknown"};
    std::filesystem::path file = candidates.front();
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ignored;
        if (std::filesystem::exists(candidate, ignored)) {
            file = candidate;
            break;
        }
    }
    const auto failed = [&](const std::string& why) {
        return LoadedModule{nullptr, "the protocol decoder module " + file.string() + " cannot be loaded: " + why};
    };
    // RTLD_GLOBAL: the Python interpreter that comes with it imports extension modules that
    // expect its symbols in the global scope.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        return failed(LoaderError(file));
    const auto entry = reinterpret_cast<DecodersModuleEntry>(dlsym(handle, DECODERS_MODULE_ENTRY));
    if (!entry) {
        const std::string why = LoaderError(file);
        dlclose(handle);
        return failed(why);
    }
    const DecodersModuleTable* table = entry();
    if (!table || table->version != DECODERS_MODULE_VERSION || table->size != sizeof(DecodersModuleTable)) {
        const std::string version = table ? std::to_string(table->version) : std::string("none");
        dlclose(handle);
        return failed("it comes from another build of the program (module version " + version + ", expected " +
                      std::to_string(DECODERS_MODULE_VERSION) + ")");
    }
    // Never unloaded: the interpreter it started lives to the end of the process.
    return {table, ""};
}

// Loaded on first use, once per process; a function-local static is initialised by one thread
// while any other waits.
const LoadedModule& Module()
{
    static const LoadedModule loaded = Load();
    return loaded;
}

}  // namespace

void LoadDecodersModuleFromForTests(const std::filesystem::path& file) { fileForTests = file; }

std::string DecodersLoadError() { return Module().error; }

const std::vector<DecoderInfo>& InstalledDecoders()
{
    static const std::vector<DecoderInfo> none;
    const LoadedModule& module = Module();
    return module.table ? module.table->installedDecoders() : none;
}

const DecoderInfo* FindDecoder(const std::string& id, std::string* error)
{
    const LoadedModule& module = Module();
    if (!module.table) {
        if (error)
            *error = module.error;
        return nullptr;
    }
    return module.table->findDecoder(id, error);
}

DecodeResult RunDecoders(const Capture& capture, const std::vector<DecoderSetup>& stack, const DecodeControl& control)
{
    const LoadedModule& module = Module();
    if (!module.table) {
        DecodeResult result;
        result.error = module.error;
        return result;
    }
    return module.table->runDecoders(capture, stack, control);
}

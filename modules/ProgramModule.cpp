/*
 * Finds a module file from the running program's own path, opens it with dlopen, calls its entry
 * point and accepts the returned table only when the table's head carries the requested version
 * and size. The candidates come from /proc/self/exe, or from the single file a test names. Each
 * failure returns a null table with one line of text; after a successful dlopen, the handle is
 * closed on every failure and left open on success.
 */
#include "ProgramModule.h"

#include <dlfcn.h>

namespace {

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // lexically_relative gives an empty path when the two cannot be related, so that counts as
    // outside. "/b/bin/x" in "/b" gives "bin/x", which is inside; "/usr/bin/x" gives
    // "../usr/bin/x", which is outside.
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

// dlerror() without the file name it starts with, which the message gives once already.
std::string LoaderError(const std::filesystem::path& file)
{
    const char* raw = dlerror();
    std::string why = raw ? raw : "unknown error";
    // The prefix is built from the same path string that was handed to dlopen.
    const std::string prefix = file.string() + ": ";
    if (why.starts_with(prefix))
        why.erase(0, prefix.size());
    return why;
}

}  // namespace

std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& program, const ModulePlaces& places)
{
    std::vector<std::filesystem::path> candidates;
    if (program.empty())
        return candidates;
    const bool inBuildTree = IsInside(program, places.buildTree);
    // For example, "/opt/t/bin/tavrel" with "../lib/tavrel" and "tavrel-decoders.so" gives
    // "/opt/t/lib/tavrel/tavrel-decoders.so".
    const std::filesystem::path installed = (program.parent_path() / places.fromBinDir / places.fileName).lexically_normal();
    // From the build tree, the installed layout counts only where it is staged inside it (a
    // package unpacked for its tests), never a module installed elsewhere on the machine.
    if (!inBuildTree || IsInside(installed, places.buildTree))
        candidates.push_back(installed);
    if (inBuildTree)
        candidates.push_back(places.buildModule);
    return candidates;
}

std::filesystem::path RunningProgram()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

LoadedModule LoadProgramModule(const ModuleRequest& request)
{
    const std::vector<std::filesystem::path> candidates =
        request.fileForTests ? std::vector{*request.fileForTests} : ModuleCandidates(RunningProgram(), request.places);
    if (candidates.empty())
        return {nullptr, request.what + " cannot be found: the running program's path is unknown"};
    // When no candidate exists, the best one is still opened, so that dlopen's error names it.
    std::filesystem::path file = candidates.front();
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ignored;
        if (std::filesystem::exists(candidate, ignored)) {
            file = candidate;
            break;
        }
    }
    const auto failed = [&](const std::string& why) {
        return LoadedModule{nullptr, request.what + " " + file.string() + " cannot be loaded: " + why};
    };
    void* handle = dlopen(file.c_str(), RTLD_NOW | (request.global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!handle)
        return failed(LoaderError(file));
    const auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, request.entry));
    if (!entry) {
        // The message is read before dlclose, which could replace it.
        const std::string why = LoaderError(file);
        dlclose(handle);
        return failed(why);
    }
    const void* table = entry();
    const auto* head = static_cast<const ModuleTableHead*>(table);
    // A null table, or a head whose version or size differs, is refused.
    if (!head || head->version != request.version || head->size != request.size) {
        const std::string version = head ? std::to_string(head->version) : std::string("none");
        dlclose(handle);
        return failed("it comes from another build of the program (module version " + version + ", expected " +
                      std::to_string(request.version) + ")");
    }
    // Never unloaded: what it started (an interpreter, a library's global state) lives to the end
    // of the process.
    return {table, ""};
}

#include "TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The target's name is cut so that the whole stays far below any file system's 255 bytes.
constexpr std::size_t MAX_TEMP_STEM_BYTES = 200;
constexpr std::string_view MARK = ".tavrel-";
// A stale file is one its writer has not touched for this long: a writer in another PID
// namespace, whose PID means nothing here, is still writing and keeps it fresh.
constexpr std::time_t STALE_AFTER_S = 60;

// The paths being written, in storage a signal handler may read: a slot is Free, Filling while
// its path is copied in, then Held.
enum SlotState : int { Free, Filling, Held };
struct Slot {
    std::atomic<int> state{Free};
    char path[4096];
};
constexpr int SLOTS = 16;
Slot slots[SLOTS];

void Register(const std::string& path)
{
    if (path.size() >= sizeof Slot::path)
        return;
    for (Slot& slot : slots) {
        int expected = Free;
        if (slot.state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.state.store(Held);
            return;
        }
    }
}

// The signals that end a program with a save under way; blocked while a file is made and
// registered, so that none comes between.
sigset_t EndingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, s);
    return set;
}

void OnEndingSignal(int signal) { EndByDefaultAction(signal); }

// The PID in ".NAME.tavrel-PID-XXXXXX"; -1 when the name is not of this naming.
pid_t WriterOf(std::string_view name)
{
    if (name.size() < MARK.size() + 9 || name.front() != '.' || name[name.size() - 7] != '-')
        return -1;
    const std::size_t mark = name.rfind(MARK, name.size() - 8);
    if (mark == std::string_view::npos || mark == 0)
        return -1;
    const std::string_view digits = name.substr(mark + MARK.size(), name.size() - 7 - mark - MARK.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    pid_t pid = 0;
    for (const char c : digits)
        pid = pid * 10 + (c - '0');
    return pid > 0 ? pid : -1;
}

}  // namespace

TemporaryFile CreateTemporaryFile(const std::string& folder, const std::string& targetName)
{
    std::string temp = folder + "/." + targetName.substr(0, MAX_TEMP_STEM_BYTES) + std::string(MARK) +
           std::to_string(::getpid()) + "-XXXXXX";
    const sigset_t ending = EndingSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const int fd = ::mkstemp(temp.data());
    const int error = errno;
    if (fd >= 0)
        Register(temp);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0)
        return Failure{std::string("cannot create a file in its folder: ") + std::strerror(error)};
    TemporaryFile file;
    file.fd = fd;
    file.path = std::move(temp);
    return file;
}

void ForgetTemporaryFile(const std::string& temp)
{
    for (Slot& slot : slots)
        if (slot.state.load() == Held && temp == slot.path) {
            slot.state.store(Free);
            return;
        }
}

void RemoveUnfinishedFiles()
{
    for (Slot& slot : slots)
        if (slot.state.load() == Held)
            ::unlink(slot.path);
}

void EndByDefaultAction(int signal)
{
    RemoveUnfinishedFiles();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal);
    _exit(128 + signal);
}

void RemoveUnfinishedFilesOnEndingSignals()
{
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

int RemoveStaleTemporaryFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer < 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || now - info.st_mtime < STALE_AFTER_S)
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

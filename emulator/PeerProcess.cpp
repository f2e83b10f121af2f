/*
 * Uses Linux /proc to find which process is at the other end of a socket newly opened in this
 * process, and whether a given process has ended. NewPeerProcess walks this process's open
 * descriptors, skips socket inodes already recorded in seen, and asks SO_PEERCRED for the peer.
 * ProcessEnded reads the state letter from /proc/<pid>/stat.
 */
#include "PeerProcess.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

std::optional<pid_t> NewPeerProcess(std::set<ino_t>& seen)
{
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return std::nullopt;
    std::optional<pid_t> found;
    int peers = 0;
    while (const dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat st {};
        if (end == entry->d_name || *end != '\0' || fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        // The inode is recorded before the peer is asked, so a socket without a usable peer is not
        // retried on later calls.
        if (!seen.insert(st.st_ino).second)
            continue;
        ucred peer{};
        socklen_t size = sizeof peer;
        // A listening socket answers with this process itself.
        if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0 &&
            peer.pid != getpid()) {
            found = peer.pid;
            ++peers;
        }
    }
    closedir(fds);
    // Two new sockets with peers in other processes are ambiguous, so neither pid is returned.
    return peers == 1 ? found : std::nullopt;
}

bool ProcessEnded(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* f = std::fopen(path.c_str(), "r");
    // No stat file means no such process any more, e.g. one already collected by its parent.
    if (f == nullptr)
        return true;
    // "pid (name) state ...": the name may hold spaces and parentheses, so the state follows the last ')'.
    char line[512] = {};
    const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    const std::string text(line, n);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return false;
    const char state = text[close + 2];
    return state == 'Z' || state == 'X';
}

// Which process is at the other end of a connection to the emulator, and whether it still runs.
//
// umockdev leaves a connection open when its program is killed while one of its requests is being
// answered, so the connection alone cannot say the program is gone; its process can.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>

// The process behind the one socket opened in this process since the last call: each socket met
// is added to seen. Nothing when no new socket has a peer in another process, or more than one has.
std::optional<pid_t> NewPeerProcess(std::set<ino_t>& seen);

// True once the process has ended, also while it waits, dead, for its parent to collect it.
bool ProcessEnded(pid_t pid);

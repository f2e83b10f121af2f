#pragma once
// Files are written whole or not at all: the bytes go to a temporary file in the same
// folder, which replaces the target by a rename only once everything is on disk. A failure
// at any step removes the temporary file and leaves an existing target as it was; so does a
// signal that ends the program, where the program asks for it (TemporaryFiles.h). A target that
// is a symbolic link stays one: the file it points at is written.
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

#include <functional>

#include "Outcome.h"
#include "ByteSink.h"
#include "CaptureFiles.h"

// write(2) as the atomic writer calls it; tests put a failing one in its place.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
// fsync(2) as the atomic writer calls it before the rename of a synced write.
using SyncCall = int (*)(int fd);
// rename(2) as the atomic writer calls it to give the file its name.
using RenameCall = int (*)(const char* from, const char* to);

struct AtomicWriteOptions {
    // Flush the data to the disk before the rename (an explicit save); the history skips it.
    bool sync = true;
    WriteCall write = nullptr;  // nullptr: ::write
};

// An existing file keeps its permission bits; a new one gets 0666 under the umask. Any name the
// file system takes can be written: the temporary file's name is bounded on its own.
SaveResult WriteFileAtomically(const std::string& path, std::string_view bytes, AtomicWriteOptions options = {});
// The same with the bytes made as they are written: `produce` writes them to the sink and fails
// with why it could not make them (SINK_FAILED when the sink refused them).
SaveResult WriteFileAtomically(const std::string& path, const std::function<Outcome(ByteSink&)>& produce,
                               AtomicWriteOptions options = {});

// Tests only: every synced write of the process calls `sync` instead of fsync(2) (nullptr: fsync
// again), so that a test sees that a save is flushed before it takes its name.
void SetSyncCallForTests(SyncCall sync);
// Tests only: every write of the process gives its file the name through `rename` (nullptr:
// rename(2) again), so that a test sees a rename refused as a sticky folder refuses it.
void SetRenameCallForTests(RenameCall rename);

// The file a write to path replaces: path itself, or where its symbolic links lead (a relative
// link from the link's folder). A dangling link leads to the file it names.
std::string WrittenPath(const std::string& path);

// Opens a file for reading only if it is a regular file: a FIFO, a device or a folder is refused
// at once, without waiting for a writer. fd is -1 and error one line when it is refused.
struct OpenedFile : Outcome {
    OpenedFile() = default;
    explicit OpenedFile(int opened) : fd(opened) {}
    int fd = -1;
};
OpenedFile OpenRegularFile(const std::string& path);

// Reads a whole file of at most maxBytes; a larger file is refused without reading it.
struct ReadResult : Outcome {
    ReadResult() = default;
    std::string bytes;
};
ReadResult ReadFileCapped(const std::string& path, std::size_t maxBytes);
// Reads what is left on a descriptor that cannot tell its size (a pipe), after the bytes already
// read from it (head), up to maxBytes in all; past them it is refused at once, the rest unread.
ReadResult ReadDescriptorCapped(int fd, std::string head, std::size_t maxBytes);

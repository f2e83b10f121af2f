#pragma once
// Files are written whole or not at all: the bytes go to a temporary file in the same
// folder, which replaces the target by a rename only once everything is on disk. A failure
// at any step removes the temporary file and leaves an existing target as it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "CaptureFiles.h"

// write(2) as the atomic writer calls it; tests put a failing one in its place.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

struct AtomicWriteOptions {
    // Flush the data to the disk before the rename (an explicit save); the history skips it.
    bool sync = true;
    WriteCall write = nullptr;  // nullptr: ::write
};

SaveResult WriteFileAtomically(const std::string& path, std::string_view bytes, AtomicWriteOptions options = {});

// Reads a whole file of at most maxBytes; a larger file is refused without reading it.
struct ReadResult {
    bool ok = false;
    std::string bytes;
    std::string error;
};
ReadResult ReadFileCapped(const std::string& path, std::size_t maxBytes);

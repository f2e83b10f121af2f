#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// The mode a new file gets from open(2) with 0666 under the process's umask.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

SaveResult WriteFileAtomically(const std::string& path, std::string_view bytes, AtomicWriteOptions options)
{
    const WriteCall write = options.write ? options.write : &::write;
    const std::filesystem::path target(path);
    if (target.filename().empty())
        return {false, "no file name given"};
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string tempName = target.filename().string();
    tempName.insert(tempName.begin(), '.');
    tempName += ".XXXXXX";
    std::string temp = (folder / tempName).string();

    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return {false, Reason("cannot create a file in its folder", errno)};
    const auto fail = [&](const char* what) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return SaveResult{false, Reason(what, error)};
    };

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, NewFileMode()) != 0)
        return fail("cannot set the file's permissions");
    if (options.sync && ::fsync(fd) != 0)
        return fail("cannot flush to disk");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return {false, Reason("cannot write", error)};
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return {false, Reason("cannot replace the file", error)};
    }
    return {true, {}};
}

ReadResult ReadFileCapped(const std::string& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {false, {}, Reason("cannot open", errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {false, {}, "not a regular file"};
    }
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return {false, {}, "file larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB"};
    }
    ReadResult result{true, {}, {}};
    result.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return {false, {}, Reason("cannot read", error)};
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
    ::close(fd);
    return result;
}

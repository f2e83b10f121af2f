/*
 * Writes a file whole or not at all, and reads files and descriptors up to a cap. A write first
 * resolves symbolic links to the real target and clears leftovers of earlier crashes. It then
 * creates a temporary file beside the target, streams the bytes into it through FileSink, gives it
 * the target's mode, optionally flushes it, closes it and renames it over the target. Each failing
 * step closes the descriptor if it is still open and unlinks the temporary file. The two test
 * hooks are process-wide pointers that replace fsync and rename while they are set. ReadFileCapped
 * opens through OpenRegularFile and reads the size that fstat reports, while ReadDescriptorCapped
 * reads in blocks.
 */
#include "AtomicFile.h"

#include "TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pairs the step with strerror's text, as in "cannot write: No space left on device".
std::string Reason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Null means the real system call is used.
SyncCall syncForTests = nullptr;
RenameCall renameForTests = nullptr;

// Symbolic links followed before a write gives up: the kernel's own limit.
constexpr int MAX_LINKS_FOLLOWED = 40;

// The mode the file gets: an existing file's own bits, or what open(2) gives a new one (0666
// under the process's umask).
mode_t TargetMode(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and restored at once; with a
    // umask of 022 a new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The temporary file as a sink: every byte written, or the reason it was not.
class FileSink : public ByteSink {
public:
    FileSink(int fd, WriteCall write) : fd_(fd), write_(write) {}
    bool Write(std::string_view bytes) override
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // write may take fewer bytes than asked, so the loop resumes where it stopped; EINTR
            // retries the same call.
            const ssize_t n = write_(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that takes zero bytes would loop for ever, so it is reported as EIO.
                error = n == 0 ? EIO : errno;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    int error = 0;

private:
    int fd_;
    WriteCall write_;
};

}  // namespace

void SetSyncCallForTests(SyncCall sync) { syncForTests = sync; }
void SetRenameCallForTests(RenameCall rename) { renameForTests = rename; }

std::string WrittenPath(const std::string& path)
{
    std::filesystem::path current(path);
    for (int i = 0; i < MAX_LINKS_FOLLOWED; ++i) {
        std::error_code error;
        // symlink_status does not follow the link, and a missing path is no symlink, so a dangling
        // link ends the loop at the missing target it names.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error)))
            break;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error)
            break;
        // Example: link /a/b pointing at c/d gives /a/c/d.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

OpenedFile OpenRegularFile(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Failure{Reason("cannot open", errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Failure{Reason("cannot open", error)};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failure{std::string("not a regular file: ") + KindOf(info.st_mode)};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return OpenedFile(fd);
}

SaveResult WriteFileAtomically(const std::string& path, std::string_view bytes, AtomicWriteOptions options)
{
    // The whole buffer goes to the sink in one Write, and the streaming overload does the rest.
    return WriteFileAtomically(
        path, [&](ByteSink& sink) { return SinkTook(sink.Write(bytes)); }, options);
}

SaveResult WriteFileAtomically(const std::string& path, const std::function<Outcome(ByteSink&)>& produce,
                               AtomicWriteOptions options)
{
    const WriteCall write = options.write ? options.write : &::write;
    // Checked again after the links are resolved: "dir/" has no file name, and neither has a chain
    // of links that ends in one.
    if (std::filesystem::path(path).filename().empty())
        return Failure{"no file name given"};
    // A symbolic link stays and points at the new file, as editors keep it: the file written is
    // the link's target, made in the target's folder.
    const std::filesystem::path target(WrittenPath(path));
    if (target.filename().empty())
        return Failure{"no file name given"};
    // A bare name is written in the current folder.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    // What a crash left here before is removed first.
    RemoveStaleTemporaryFiles(folder);
    const TemporaryFile made = CreateTemporaryFile(folder, target.filename().string());
    if (!made.Ok())
        return Failure{made.error};
    const int fd = made.fd;
    const std::string& temp = made.path;
    const auto removeTemp = [&] {
        ::unlink(temp.c_str());
        ForgetTemporaryFile(temp);
    };
    const auto fail = [&](const char* what) {
        // errno is saved first because close and unlink may change it.
        const int error = errno;
        ::close(fd);
        removeTemp();
        return Failure{Reason(what, error)};
    };

    FileSink sink(fd, write);
    if (const Outcome produced = produce(sink); !produced.Ok()) {
        // A failure of produce itself carries its own message. Only a sink refusal takes the errno
        // that FileSink recorded, put back into errno for fail to read.
        if (produced.error != SINK_FAILED) {
            ::close(fd);
            removeTemp();
            return Failure{produced.error};
        }
        errno = sink.error;
        return fail("cannot write");
    }
    // The temporary file gets the target's mode before it takes the target's name.
    if (::fchmod(fd, TargetMode(target.string())) != 0)
        return fail("cannot set the file's permissions");
    if (options.sync && (syncForTests ? syncForTests : &::fsync)(fd) != 0)
        return fail("cannot flush to disk");
    // close can report a deferred write error, so its failure also abandons the file; the
    // descriptor is not closed a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        removeTemp();
        return Failure{Reason("cannot write", error)};
    }
    // rename replaces the target in one step; when it fails, the old target is untouched and only
    // the temporary file is removed.
    if ((renameForTests ? renameForTests : &::rename)(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        removeTemp();
        return Failure{Reason("cannot replace the file", error)};
    }
    // After the rename the name belongs to the target, so it is only dropped from the
    // temporary-file records, not unlinked.
    ForgetTemporaryFile(temp);
    return {};
}

ReadResult ReadFileCapped(const std::string& path, std::size_t maxBytes)
{
    const OpenedFile opened = OpenRegularFile(path);
    if (opened.fd < 0)
        return Failure{opened.error};
    const int fd = opened.fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Failure{Reason("cannot read", error)};
    }
    // The size is checked before anything is allocated; a cap of 100 MiB reports "file larger than
    // 100 MiB".
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return Failure{"file larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB"};
    }
    ReadResult result;
    result.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Failure{Reason("cannot read", error)};
        }
        // If the file ends before the size fstat gave, the read stops and the bytes are cut to
        // what arrived.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
    ::close(fd);
    return result;
}

ReadResult ReadDescriptorCapped(int fd, std::string head, std::size_t maxBytes)
{
    ReadResult result;
    result.bytes = std::move(head);
    // Reads one MiB at a time into the string's tail, growing it before each read and trimming it
    // afterwards.
    constexpr std::size_t BLOCK = std::size_t{1} << 20;
    for (;;) {
        // A head already longer than maxBytes is refused before any read.
        if (result.bytes.size() > maxBytes)
            return Failure{"more than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB"};
        const std::size_t done = result.bytes.size();
        result.bytes.resize(done + BLOCK);
        const ssize_t n = ::read(fd, result.bytes.data() + done, BLOCK);
        // A failed read counts as 0 bytes when trimming, so it adds nothing.
        result.bytes.resize(done + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure{Reason("cannot read", errno)};
        // A zero read is the end of the data, for example a pipe whose writer has closed it.
        if (n == 0)
            return result;
    }
}

/*
 * Checks a path before any work is spent on it and returns a message saying why it fails, or
 * nullopt when it passes. InputFileProblem first requires that stat can look at the path, then
 * hands over to PresentFileProblem, which accepts only a regular, readable file of the expected
 * size. OutputFileProblem looks at the folder the write lands in and at whatever file the final
 * rename would replace. ChooseOutputFormat takes the format from --format or else from the path's
 * extension.
 */
#include "FileChecks.h"

#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names a non-regular file type for a message; stat follows symbolic links, so a link is described
// by what it points at, and any type not tested here gets the generic wording.
std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

}  // namespace

std::optional<std::string> InputFileProblem(const std::string& path, std::optional<std::uintmax_t> exactSize)
{
    struct stat info {};
    // Unlike PresentFileProblem, a path that stat cannot look at is an error here, with errno's
    // text, e.g. "cannot read x.sr: No such file or directory".
    if (::stat(path.c_str(), &info) != 0)
        return "cannot read " + path + ": " + std::strerror(errno);
    return PresentFileProblem(path, exactSize);
}

std::optional<std::string> PresentFileProblem(const std::string& path, std::optional<std::uintmax_t> exactSize)
{
    struct stat info {};
    // A failed stat is not reported here: the reader that opens the path reports its own error.
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode))
        return "cannot read " + path + ": it is " + KindOf(info.st_mode) + ", not a capture file";
    // The size is checked before read permission, so a 1000-byte file with exactSize 1024 gives "x
    // holds 1000 bytes, not the 1024 of a capture" even when it is unreadable.
    if (exactSize && static_cast<std::uintmax_t>(info.st_size) != *exactSize)
        return path + " holds " + std::to_string(info.st_size) + " bytes, not the " + std::to_string(*exactSize) +
               " of a capture";
    if (::access(path.c_str(), R_OK) != 0)
        return "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> OutputFileProblem(const std::string& path)
{
    if (path == STDOUT_NAME)
        return std::nullopt;
    // A path ending in a separator, such as "out/", has an empty file name and is refused before
    // its folder is looked at.
    if (std::filesystem::path(path).filename().empty())
        return "cannot write " + path + ": no file name given";
    // Through a symbolic link the file it points at is written, in that file's folder.
    const std::filesystem::path target(WrittenPath(path));
    // A bare name such as "cap.sr" has no parent path, so the current folder "." is checked.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return "cannot write " + path + ": the folder " + folder + " " +
               (errno == ENOENT ? "does not exist" : std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return "cannot write " + path + ": " + folder + " is not a folder";
    // Making a new entry in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write " + path + ": no new file can be made in the folder " + folder + " (" +
               std::strerror(errno) + ")";
    // The sticky bit and the folder's owner are kept now because info is reused below for the
    // target's stat.
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    const uid_t folderOwner = info.st_uid;
    // The file takes the place of what is there by a rename: only ever of a regular file.
    if (::stat(target.c_str(), &info) != 0)
        return std::nullopt;
    // A target that stat cannot find passes, since the rename will create it; one that exists must
    // be a regular file, so -o naming a FIFO or device is refused.
    if (!S_ISREG(info.st_mode))
        return "cannot write " + path + ": it is " + KindOf(info.st_mode) + " (-o - writes to standard output)";
    // In a sticky folder (/tmp) only the file's owner, the folder's or root may replace a file:
    // the rename at the end would be refused (EPERM) after all the work.
    const uid_t me = ::geteuid();
    // Effective user 0 (root) is exempt, as are the file's owner and the folder's owner.
    if (sticky && me != 0 && info.st_uid != me && folderOwner != me)
        return "cannot write " + path + ": it belongs to another user, and the folder " + folder +
               " (sticky, as /tmp is) lets only its owner replace it";
    return std::nullopt;
}

OutputChoice ChooseOutputFormat(const std::string& path, const std::optional<std::string>& formatName)
{
    if (formatName) {
        std::string name = *formatName;
        // A leading dot is dropped, so "--format .vcd" and "--format vcd" both work.
        if (!name.empty() && name.front() == '.')
            name.erase(0, 1);
        // The name is put on a dummy file name so that the same extension lookup used for paths
        // decides it.
        if (const auto format = FormatFromPath("x." + name))
            return {format, {}};
        return {std::nullopt, "--format takes sr, vcd, csv or bin, not '" + *formatName + "'"};
    }
    // Standard output has no extension to go by, so without --format it gets VCD.
    if (path == STDOUT_NAME)
        return {CaptureFormat::Vcd, {}};
    if (const auto format = FormatFromPath(path))
        return {format, {}};
    return {std::nullopt, "cannot tell the format of '" + path + "': use .sr, .vcd, .csv or .bin, or --format"};
}

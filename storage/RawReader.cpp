// Raw samples read back, as RawWriter.cpp writes them for a capture of this analyzer: one byte
// per sample, bit n = channel D(n+1). The bytes name no channel and no rate.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "AtomicFile.h"
#include "FileFormat.h"

namespace {

constexpr std::size_t BLOCK_BYTES = std::size_t{1} << 20;

LogicData RawShape()
{
    LogicData shape;
    shape.unitSize = 1;
    shape.channelNames = DefaultChannelNameList(CHANNEL_COUNT);
    return shape;
}

// The descriptor's bytes handed on block by block; declared: the samples known beforehand (0 for
// a pipe).
LogicOpenResult PassOn(int fd, const std::string& head, std::uint64_t declared, const LogicStreamCallbacks& to)
{
    LogicOpenResult result;
    result.data = RawShape();
    if (!to.shape(*result.data, declared))
        return result;
    if (!head.empty() && !to.units({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()}))
        return result;
    std::vector<std::uint8_t> block(BLOCK_BYTES);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure{std::string("cannot read: ") + std::strerror(errno)};
        if (n == 0 || !to.units({block.data(), static_cast<std::size_t>(n)}))
            return result;
    }
}

}  // namespace

LogicOpenResult DecodeRaw(std::string_view bytes)
{
    LogicOpenResult result;
    result.data = RawShape();
    result.data->units.assign(bytes.begin(), bytes.end());
    return result;
}

LogicOpenResult StreamRaw(const std::string& path, const LogicStreamCallbacks& to)
{
    const OpenedFile file = OpenRegularFile(path);
    if (file.fd < 0)
        return Failure{file.error};
    struct stat info {};
    const std::uint64_t declared = ::fstat(file.fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    LogicOpenResult result = PassOn(file.fd, {}, declared, to);
    ::close(file.fd);
    return result;
}

LogicOpenResult StreamRawFrom(int fd, std::string head, const LogicStreamCallbacks& to)
{
    return PassOn(fd, head, 0, to);
}

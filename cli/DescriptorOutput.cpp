#include "DescriptorOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// No put area: every byte comes through overflow or xsputn, which see the line ends.
DescriptorOutput::DescriptorOutput(int fd, bool lineBuffered) : fd_(fd), lineBuffered_(lineBuffered) {}

bool DescriptorOutput::Drain()
{
    std::size_t done = 0;
    while (error_ == 0 && done < used_) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    // What could not be written is dropped: nothing more is tried after the first failure.
    used_ = 0;
    return error_ == 0;
}

std::streamsize DescriptorOutput::xsputn(const char* bytes, std::streamsize count)
{
    if (error_ != 0)
        return 0;
    const auto total = static_cast<std::size_t>(count);
    for (std::size_t done = 0; done < total;) {
        if (used_ == buffer_.size() && !Drain())
            return 0;
        const std::size_t n = std::min(total - done, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes + done, n);
        used_ += n;
        done += n;
    }
    if (lineBuffered_ && std::memchr(bytes, '\n', total) != nullptr && !Drain())
        return 0;
    return count;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

int DescriptorOutput::sync() { return Drain() ? 0 : -1; }

int DescriptorOutput::Close()
{
    const int known = error_;
    Drain();
    // A descriptor that was never open (the caller closed it) holds nothing to lose.
    const int closed = ::close(fd_) != 0 && errno != EBADF ? errno : 0;
    if (known != 0)
        return 0;
    return error_ != 0 ? error_ : closed;
}

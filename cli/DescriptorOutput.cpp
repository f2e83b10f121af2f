#include "DescriptorOutput.h"

#include <cerrno>
#include <unistd.h>

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

bool DescriptorOutput::Drain()
{
    const char* next = pbase();
    while (error_ == 0 && next < pptr()) {
        const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            next += n;
    }
    // What could not be written is dropped: nothing more is tried after the first failure.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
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

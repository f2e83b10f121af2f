#include "HelperOutput.h"

#include <unistd.h>

#include <cerrno>

void HelperOutput::FlushLocked()
{
    std::string_view left = buffer_;
    while (!left.empty()) {
        const ssize_t n = write(fd_, left.data(), left.size());
        if (n < 0 && errno == EINTR)
            continue;
        // The program that reads it is gone: nobody wants the rest.
        if (n <= 0)
            _exit(1);
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
}

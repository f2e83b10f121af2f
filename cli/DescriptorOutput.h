#pragma once
// Standard output as the commands write it: buffered, straight to the descriptor, and the first
// write that fails is kept with its reason. From then on the stream is bad, so that a long output
// (annotations, a capture file on -o -) stops there, and the program ends by saying it once, as
// coreutils' close_stdout does.
#include <array>
#include <streambuf>

class DescriptorOutput final : public std::streambuf {
public:
    // lineBuffered: each line goes out as it ends (a terminal shows annotations as they come);
    // otherwise the bytes go out in large blocks.
    explicit DescriptorOutput(int fd, bool lineBuffered = false);
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // The errno of the first write that failed; 0 while every byte was taken.
    int Error() const { return error_; }
    // Writes what is buffered and closes the descriptor: a file system may report a lost write
    // only then. Returns the errno of a failure found here (0 for none, or for one Error() held).
    int Close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool Drain();

    int fd_;
    bool lineBuffered_;
    int error_ = 0;
    std::size_t used_ = 0;
    std::array<char, 64 * 1024> buffer_{};
};

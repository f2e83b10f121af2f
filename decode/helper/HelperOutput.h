#pragma once
// The decoder process's records of decode/DecodeProtocol.h, buffered and written whole to the
// descriptor of the protocol (the pipe the process was given as its standard output, which then
// takes what decoders print). Decoders put their annotations from threads of their own, so every
// record is added under one lock.
#include <mutex>
#include <string>

#include "DecodeProtocol.h"

class HelperOutput {
public:
    explicit HelperOutput(int fd) : fd_(fd) {}

    // Adds one record: write(buffer) appends it, whole lines only.
    template <typename Write>
    void Record(Write&& write)
    {
        std::lock_guard lock(mutex_);
        write(buffer_);
        if (buffer_.size() >= FLUSH_AT)
            FlushLocked();
    }
    void Line(const char* tag) { Record([&](std::string& out) { decode_protocol::LineWriter(out, tag).End(); }); }
    void Line(const char* tag, const std::string& field)
    {
        Record([&](std::string& out) { decode_protocol::LineWriter(out, tag).Field(field).End(); });
    }
    // Writes what is buffered, so that the parent sees it now.
    void Flush()
    {
        std::lock_guard lock(mutex_);
        FlushLocked();
    }

private:
    static constexpr std::size_t FLUSH_AT = 65536;
    void FlushLocked();

    const int fd_;
    std::mutex mutex_;
    std::string buffer_;
};

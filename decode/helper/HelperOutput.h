#pragma once
// The decoder process's standard output: records of decode/DecodeProtocol.h, buffered and
// written whole. Decoders put their annotations from threads of their own, so every record is
// added under one lock.
#include <mutex>
#include <string>

#include "DecodeProtocol.h"

class HelperOutput {
public:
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

    std::mutex mutex_;
    std::string buffer_;
};

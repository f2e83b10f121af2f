#pragma once
// The decoder process's records (decode/DecodeRecords.h, and the catalog of DecodeProtocol.h), buffered and written whole to the
// descriptor of the protocol (the pipe the process was given as its standard output, which then
// takes what decoders print). Decoders put their annotations from threads of their own, so every
// record is added under one lock.
#include <mutex>
#include <string>

#include "DecodeRecords.h"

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
    // Adds one record of a run.
    template <typename RunRecord>
    void Write(const RunRecord& record)
    {
        Record([&](std::string& out) { decode_protocol::AppendRecord(out, record); });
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

#pragma once
// Monotonic time for the bounded waits of the device commands. Tests and the
// in-process analyzer share a manual clock so that bounds are reached deterministically.
#include <chrono>
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMicros() = 0;
};

class SteadyClock final : public Clock {
public:
    std::int64_t NowMicros() override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

class ManualClock final : public Clock {
public:
    std::int64_t NowMicros() override { return now_; }
    void Advance(std::int64_t micros) { now_ += micros; }

private:
    std::int64_t now_ = 0;
};

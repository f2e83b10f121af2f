#include "EmulatedAnalyzer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "Commands.h"

namespace {

constexpr std::uint8_t VENDOR_IN = 0xC0;

// Time inside the signal generator is counted in ticks of the analyzer's 6 MHz timer
// base (1/6 µs), so that every sampling instant is an exact integer.

// D1: 100 kHz clock, 50 % duty.
constexpr std::int64_t CLOCK_PERIOD_TICKS = 60;
// D2: 10 kHz square wave.
constexpr std::int64_t SQUARE_PERIOD_TICKS = 600;
// D3: UART at 115200 baud, 8N1, idle high; two idle bits before each character.
// One bit lasts 6e6 / 115200 = 625 / 12 ticks.
constexpr std::int64_t UART_BITS_PER_FRAME = 12;
constexpr std::string_view UART_TEXT = "Tavrel logic analyzer emulator: the quick brown fox jumps over 13 lazy dogs\r\n";
// D4: 1 kHz PWM; the duty sweeps from 5 % to 95 % and back over 100 PWM periods.
constexpr std::int64_t PWM_PERIOD_TICKS = 6000;
constexpr std::int64_t PWM_SWEEP_PERIODS = 100;
// D5: 5 kHz square wave (200 us high, 200 us low), except in the bus windows below.
constexpr std::int64_t COUNTER_STEP_TICKS = 1200;
// D5-D7 carry two serial buses, one after the other, in windows that repeat every 20 ms and
// start after the first 5.46 ms (the length of a capture at the fastest rate, where D5 stays a
// square wave throughout):
//   SPI window (6 ms on):  D5 SCLK (mode 0, 50 kHz), D6 CS# (active low), D7 MOSI, MSB first.
//   I2C window (8 ms on):  D5 SCL, D7 SDA, 25 kHz; D6 stays high.
// Outside the windows D6 and D7 idle high, so that an SPI decoder (CS# high) and an I2C decoder
// (no START) see nothing there. Every level lasts at least 60 ticks (10 us), and SDA and MOSI
// change only while the clock is low: no one-sample pulses at the tested rates, and no false
// I2C START or STOP inside the SPI window.
constexpr std::int64_t BUS_CYCLE_TICKS = 120000;
constexpr std::int64_t SPI_WINDOW_TICKS = 36000;
constexpr std::int64_t SPI_BIT_TICKS = 120;
constexpr std::array<std::uint8_t, 4> SPI_BYTES = {0x9F, 0x5A, 0xA5, 0x3C};
constexpr std::int64_t I2C_WINDOW_TICKS = 48000;
constexpr std::int64_t I2C_BIT_TICKS = 240;
constexpr std::uint8_t I2C_ADDRESS = 0x50;  // written to (R/W bit 0); every byte is acknowledged
constexpr std::array<std::uint8_t, 3> I2C_BYTES = {0x10, 0x54, 0x61};
// D8: a steady line that changes level every 5 ms, with one-sample glitches.
constexpr std::int64_t STEADY_HALF_PERIOD_TICKS = 30000;
constexpr std::size_t GLITCH_BLOCK = 1000;

std::uint8_t Level(bool high, int bit) { return static_cast<std::uint8_t>(high ? 1u << bit : 0u); }

// D5, D6, D7 of a bus window, as bits 0, 1, 2.
struct BusLines {
    bool clock, select, data;
};

// The SPI transfer, at time t since the window opened; nullopt after it.
std::optional<BusLines> SpiAt(std::int64_t t)
{
    constexpr std::int64_t FIRST_BIT = 2 * SPI_BIT_TICKS;  // CS# falls one bit before the first bit
    constexpr auto BITS = static_cast<std::int64_t>(SPI_BYTES.size() * 8);
    constexpr std::int64_t DESELECT = FIRST_BIT + (BITS + 1) * SPI_BIT_TICKS;
    if (t >= DESELECT + SPI_BIT_TICKS)
        return std::nullopt;
    const bool selected = t >= SPI_BIT_TICKS && t < DESELECT;
    // The clock rises in the middle of each bit; MOSI changes a quarter bit after the clock fell.
    const std::int64_t bitTime = t - FIRST_BIT;
    const bool clock = bitTime >= 0 && bitTime < BITS * SPI_BIT_TICKS && bitTime % SPI_BIT_TICKS >= SPI_BIT_TICKS / 2;
    const std::int64_t dataBit = (t - FIRST_BIT - SPI_BIT_TICKS / 4) / SPI_BIT_TICKS;
    bool data = true;
    if (t - FIRST_BIT >= SPI_BIT_TICKS / 4 && dataBit < BITS)
        data = ((SPI_BYTES[static_cast<std::size_t>(dataBit / 8)] >> (7 - dataBit % 8)) & 1) != 0;
    return BusLines{clock, !selected, data};
}

// The I2C write, at time t since the window opened; nullopt after it.
std::optional<BusLines> I2cAt(std::int64_t t)
{
    constexpr std::int64_t START = I2C_BIT_TICKS / 2;  // SDA falls while SCL is high
    constexpr std::int64_t FIRST_BIT = I2C_BIT_TICKS;
    constexpr auto BITS = static_cast<std::int64_t>((1 + I2C_BYTES.size()) * 9);
    constexpr std::int64_t LAST_BIT_END = FIRST_BIT + BITS * I2C_BIT_TICKS;
    constexpr std::int64_t STOP = LAST_BIT_END + 3 * I2C_BIT_TICKS / 4;  // SDA rises while SCL is high
    if (t >= STOP + I2C_BIT_TICKS / 2)
        return std::nullopt;
    // SCL is low in the first half of each bit and high in the second; it falls a quarter bit
    // after START and rises again half a bit after the last bit.
    bool scl = true;
    if (t >= START + I2C_BIT_TICKS / 4 && t < FIRST_BIT)
        scl = false;
    else if (t >= FIRST_BIT && t < LAST_BIT_END)
        scl = (t - FIRST_BIT) % I2C_BIT_TICKS >= I2C_BIT_TICKS / 2;
    else if (t >= LAST_BIT_END && t < LAST_BIT_END + I2C_BIT_TICKS / 2)
        scl = false;
    // SDA changes a quarter bit into each bit, while SCL is low; each ninth bit is the ACK (low).
    bool sda = t < START || t >= STOP;
    const std::int64_t bit = (t - FIRST_BIT - I2C_BIT_TICKS / 4) / I2C_BIT_TICKS;
    if (t - FIRST_BIT >= I2C_BIT_TICKS / 4 && bit < BITS) {
        const std::int64_t frame = bit / 9;
        const std::int64_t pos = bit % 9;
        const std::uint8_t byte = frame == 0 ? static_cast<std::uint8_t>(I2C_ADDRESS << 1)
                                             : I2C_BYTES[static_cast<std::size_t>(frame - 1)];
        sda = pos < 8 && ((byte >> (7 - pos)) & 1) != 0;
    }
    return BusLines{scl, true, sda};
}

// D5-D7 at time t.
std::uint8_t BusBitsAt(std::int64_t t)
{
    const std::int64_t phase = t % BUS_CYCLE_TICKS;
    std::optional<BusLines> lines;
    if (phase >= SPI_WINDOW_TICKS && phase < I2C_WINDOW_TICKS)
        lines = SpiAt(phase - SPI_WINDOW_TICKS);
    else if (phase >= I2C_WINDOW_TICKS)
        lines = I2cAt(phase - I2C_WINDOW_TICKS);
    if (!lines)
        lines = BusLines{(t / COUNTER_STEP_TICKS) % 2 == 1, true, true};
    return static_cast<std::uint8_t>(Level(lines->clock, 4) | Level(lines->select, 5) | Level(lines->data, 6));
}

// The eight inputs at time t (ticks since the trigger), before any glitch.
std::uint8_t InputsAt(std::int64_t t)
{
    std::uint8_t v = 0;
    v |= Level(t % CLOCK_PERIOD_TICKS < CLOCK_PERIOD_TICKS / 2, 0);
    v |= Level(t % SQUARE_PERIOD_TICKS < SQUARE_PERIOD_TICKS / 2, 1);

    const std::int64_t uartBit = t * 12 / 625;
    const std::int64_t frame = uartBit / UART_BITS_PER_FRAME;
    const std::int64_t pos = uartBit % UART_BITS_PER_FRAME;
    const auto ch = static_cast<std::uint8_t>(UART_TEXT[static_cast<std::size_t>(frame) % UART_TEXT.size()]);
    // Each frame: two idle bits, the start bit, eight data bits (least significant first), the stop bit.
    bool uart = true;
    if (pos == 2)
        uart = false;
    else if (pos >= 3 && pos <= 10)
        uart = ((ch >> (pos - 3)) & 1) != 0;
    v |= Level(uart, 2);

    const std::int64_t pwmCycle = t / PWM_PERIOD_TICKS;
    const std::int64_t phase = pwmCycle % PWM_SWEEP_PERIODS;
    const std::int64_t sweep = phase < PWM_SWEEP_PERIODS / 2 ? phase : PWM_SWEEP_PERIODS - phase;
    const std::int64_t dutyPermille = 50 + 900 * sweep / (PWM_SWEEP_PERIODS / 2);
    v |= Level(t % PWM_PERIOD_TICKS < PWM_PERIOD_TICKS * dutyPermille / 1000, 3);

    v |= BusBitsAt(t);
    v |= Level((t / STEADY_HALF_PERIOD_TICKS) % 2 == 1, 7);
    return v;
}

}  // namespace

EmulatedAnalyzer::EmulatedAnalyzer(Clock& clock) : clock_(clock) {}

double EmulatedAnalyzer::SamplePeriodUs() const { return RealPeriodUs(TimeBase{prescaler_, timerCount_}); }

SampleArray EmulatedAnalyzer::Signals(std::uint8_t prescalerCode, std::uint8_t timerCount)
{
    const std::int64_t periodTicks = std::int64_t{timerCount + 1} * std::max(PrescalerDivider(prescalerCode), 1);
    SampleArray s{};
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = InputsAt(static_cast<std::int64_t>(i) * periodTicks);

    // One glitch on D8 per block of samples, at the first place from a varying offset on
    // where the whole sample byte is steady for three samples, so that it stands alone
    // as A B A. At slow rates the inputs alias into noise and a block may get none.
    for (std::size_t block = 0; block < s.size(); block += GLITCH_BLOCK) {
        const std::size_t end = std::min(block + GLITCH_BLOCK, s.size() - 1);
        for (std::size_t i = block + 500 + (block / GLITCH_BLOCK * 37) % 300; i < end; ++i) {
            if (s[i - 1] == s[i] && s[i] == s[i + 1]) {
                s[i] ^= 0x80;
                break;
            }
        }
    }
    return s;
}

void EmulatedAnalyzer::Mark(SampleArray& samples)
{
    // D6 high just before, so that it falls at MARK_AT.
    samples[MARK_AT - 1] |= 0x20;
    for (std::size_t i = MARK_AT; i < MARK_AT + MARK_SAMPLES; ++i)
        samples[i] &= static_cast<std::uint8_t>(~0x60);
}

void EmulatedAnalyzer::Advance()
{
    if (phase_ != Phase::Capturing)
        return;
    const std::int64_t sinceTrigger = clock_.NowMicros() - armedAtMicros_ - triggerDelayMicros_;
    if (sinceTrigger < 0)
        return;
    // Sample k is taken at the trigger plus k periods.
    const std::int64_t elapsedTicks = sinceTrigger * TICKS_PER_MICRO;
    const std::int64_t taken = std::min<std::int64_t>(elapsedTicks / periodTicks_ + 1, SAMPLE_COUNT);
    const auto upTo = static_cast<std::size_t>(taken);
    std::copy(capture_.begin() + static_cast<std::ptrdiff_t>(samplesTaken_),
              capture_.begin() + static_cast<std::ptrdiff_t>(upTo), memory_.begin() + static_cast<std::ptrdiff_t>(samplesTaken_));
    samplesTaken_ = std::max(samplesTaken_, upTo);
    // The capture lasts 32768 periods; then the analyzer is idle again.
    if (elapsedTicks >= SAMPLE_COUNT * periodTicks_)
        phase_ = Phase::Idle;
}

std::uint8_t EmulatedAnalyzer::State()
{
    Advance();
    switch (phase_) {
    case Phase::Idle:
        return STATE_IDLE;
    case Phase::ReturningData:
        return STATE_RETURNING_DATA;
    case Phase::Capturing:
        return clock_.NowMicros() - armedAtMicros_ < triggerDelayMicros_ ? STATE_ARMED : STATE_SAMPLING;
    }
    return STATE_IDLE;
}

void EmulatedAnalyzer::StopCapture()
{
    Advance();
    if (phase_ == Phase::Capturing)
        phase_ = Phase::Idle;
}

int EmulatedAnalyzer::Serve(std::uint8_t bRequest, std::uint16_t wValue, std::uint8_t* reply, std::uint16_t wLength)
{
    switch (bRequest) {
    case REQ_START:
        // Arms a new capture; the memory is written from address 0 as the samples come in.
        Advance();
        phase_ = Phase::Capturing;
        armedAtMicros_ = clock_.NowMicros();
        periodTicks_ = PeriodTicks(TimeBase{prescaler_, timerCount_});
        capture_ = Signals(prescaler_, timerCount_);
        if (++starts_; markEvery_ > 0 && starts_ % markEvery_ == 0)
            Mark(capture_);
        samplesTaken_ = 0;
        readPointer_ = 0;
        std::memset(reply, 0, START_REPLY_LENGTH);
        return START_REPLY_LENGTH;

    case REQ_READ_CHUNK:
        // Reading stops a capture that is still running: the memory keeps what was taken so far.
        if (phase_ != Phase::ReturningData) {
            StopCapture();
            phase_ = Phase::ReturningData;
        }
        // The address counter wraps around the capture memory.
        for (std::uint16_t i = 0; i < wLength; ++i)
            reply[i] = memory_[(readPointer_ + i) % SAMPLE_COUNT];
        readPointer_ = (readPointer_ + wLength) % SAMPLE_COUNT;
        return wLength;

    case REQ_SET_TIMEBASE: {
        const auto code = static_cast<std::uint8_t>(wValue >> 8);
        if (!ValidPrescalerCode(code)) {
            reply[0] = TIMEBASE_REFUSED;
            return SET_TIMEBASE_REPLY_LENGTH;
        }
        prescaler_ = code;
        timerCount_ = static_cast<std::uint8_t>(wValue & 0xFF);
        reply[0] = TIMEBASE_ACCEPTED;
        return SET_TIMEBASE_REPLY_LENGTH;
    }

    case REQ_READ_DONE:
        Advance();
        readPointer_ = 0;
        if (phase_ == Phase::ReturningData)
            phase_ = Phase::Idle;
        reply[0] = 0;
        return READ_DONE_REPLY_LENGTH;

    case REQ_MEMTEST: {
        const std::int64_t now = clock_.NowMicros();
        if (!memtestStartMicros_)
            memtestStartMicros_ = now;
        if (memtestNeverFinishes_ || now - *memtestStartMicros_ < memtestMicros_)
            return 0;
        memtestStartMicros_.reset();
        reply[0] = 0x00;  // pass
        return MEMTEST_REPLY_LENGTH;
    }

    case REQ_STATUS:
        reply[0] = State();
        reply[1] = prescaler_;
        reply[2] = timerCount_;
        reply[3] = FIRMWARE_VERSION;
        reply[4] = 0;
        return STATUS_REPLY_LENGTH;
    }
    return -EPIPE;
}

int EmulatedAnalyzer::HandleControl(std::uint8_t bmRequestType, std::uint8_t bRequest, std::uint16_t wValue,
                                    std::uint16_t wIndex, std::uint8_t* data, std::uint16_t wLength)
{
    const std::size_t number = requestCount_++;
    WireRequest& record = requests_.emplace_back(WireRequest{bmRequestType, bRequest, wValue, wIndex, wLength, 0});

    if (unplugAt_ && number >= *unplugAt_) {
        record.result = -ENODEV;
        return record.result;
    }

    // The firmware answers into its own buffer; USB then carries at most wLength bytes of it.
    std::vector<std::uint8_t> reply(std::max<std::size_t>(wLength, 8), 0);
    int result = bmRequestType == VENDOR_IN ? Serve(bRequest, wValue, reply.data(), wLength) : -EPIPE;
    if (result >= 0)
        result = std::min<int>(result, wLength);

    std::optional<InjectedReply> injected;
    if (auto it = injected_.find(number); it != injected_.end()) {
        injected = std::move(it->second);
        injected_.erase(it);
    } else if (auto s = scripted_.find(bRequest); s != scripted_.end() && !s->second.empty()) {
        injected = std::move(s->second.front());
        s->second.pop_front();
    }
    if (injected) {
        result = std::min<int>(injected->result, wLength);
        if (!injected->bytes.empty()) {
            std::fill(reply.begin(), reply.end(), 0);
            std::copy_n(injected->bytes.begin(), std::min(injected->bytes.size(), reply.size()), reply.begin());
        }
        if (!injected->withData) {
            record.result = result;
            return result;
        }
    }

    if (result > 0 && data != nullptr)
        std::memcpy(data, reply.data(), static_cast<std::size_t>(result));
    record.result = result;
    return result;
}

void EmulatedAnalyzer::InjectReply(std::size_t n, InjectedReply reply) { injected_[n] = std::move(reply); }

void EmulatedAnalyzer::ScriptReplies(std::uint8_t bRequest, std::vector<InjectedReply> replies)
{
    auto& queue = scripted_[bRequest];
    for (InjectedReply& r : replies)
        queue.push_back(std::move(r));
}

void EmulatedAnalyzer::ScriptReplyCounts(std::uint8_t bRequest, const std::vector<int>& counts)
{
    std::vector<InjectedReply> replies;
    for (int c : counts)
        replies.push_back(InjectedReply{c, true, {}});
    ScriptReplies(bRequest, std::move(replies));
}

void EmulatedAnalyzer::UnplugAt(std::size_t n) { unplugAt_ = n; }

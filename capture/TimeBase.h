#pragma once
// The analyzer's time base: a prescaler code that picks the timer's clock divider, and an
// 8-bit timer count. The analyzer takes one sample every (TimerCount + 1) timer ticks, and
// its timer runs at 6 MHz / divider.
#include <array>
#include <cstdint>

struct TimeBase {
    std::uint8_t prescalerCode = 1;  // 1 to 7
    std::uint8_t timerCount = 0;     // in units of divider / 6 µs

    friend bool operator==(const TimeBase&, const TimeBase&) = default;
};

// Timer ticks per microsecond at divider 1.
inline constexpr int TICKS_PER_MICRO = 6;

// Clock divider of prescaler codes 1 to 7.
inline constexpr std::array<int, 7> PRESCALER_DIVIDERS{1, 8, 32, 64, 128, 256, 1024};
inline constexpr std::uint8_t MIN_PRESCALER_CODE = 1;
inline constexpr std::uint8_t MAX_PRESCALER_CODE = PRESCALER_DIVIDERS.size();

inline constexpr bool ValidPrescalerCode(std::uint8_t code)
{
    return code >= MIN_PRESCALER_CODE && code <= MAX_PRESCALER_CODE;
}

// Divider of a prescaler code; 0 for a code the analyzer does not know.
inline constexpr int PrescalerDivider(std::uint8_t prescalerCode)
{
    return ValidPrescalerCode(prescalerCode) ? PRESCALER_DIVIDERS[prescalerCode - 1] : 0;
}

// Timer ticks between two samples.
inline constexpr std::int64_t PeriodTicks(const TimeBase& timeBase)
{
    return std::int64_t{timeBase.timerCount + 1} * PrescalerDivider(timeBase.prescalerCode);
}

// The period the analyzer really samples at, in microseconds.
inline constexpr double RealPeriodUs(const TimeBase& timeBase)
{
    return static_cast<double>(PeriodTicks(timeBase)) / TICKS_PER_MICRO;
}

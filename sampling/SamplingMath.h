#pragma once
// The sampling arithmetic behind "采样参数设置": from mode, unit and entry text to the
// sampling period, the total-duration label and the analyzer's divider and timer count.
// No window and no device here, so every case can be checked directly.
//
// Products and quotients are formed in 80-bit long double and become doubles where a
// value is stored; the range checks compare the stored doubles.
#include <cstdint>
#include <optional>
#include <string>

#include "TimeBase.h"
#include "SamplingChoice.h"

// Time-base range of the analyzer in microseconds. The live check only insists on a
// period that is not negative, so that partly typed texts such as "0" pass.
inline constexpr double MIN_PERIOD_US = 0.16;
inline constexpr double MAX_PERIOD_US = 43520;
inline constexpr double MIN_LIVE_PERIOD_US = 0;

// The duration label counts 32767 sample periods.
inline constexpr int DURATION_PERIODS = 32767;

inline constexpr const char* UNIT_US = "us";
inline constexpr const char* UNIT_MS = "ms";
inline constexpr const char* UNIT_KHZ = "kHz";
inline constexpr const char* UNIT_MHZ = "MHz";

inline constexpr const char* MSG_NOT_A_NUMBER = "请检查所填参数是否为有效数字";
inline constexpr const char* MSG_OUT_OF_RANGE =
    "所填参数超出范围，本系统时基范围最长为43.5ms,频率范围为25Hz~6MHz";
inline constexpr const char* DURATION_PREFIX = "采样总时长为：";
inline constexpr const char* DURATION_SUFFIX = "ms";
inline constexpr const char* SETTING_LOG_PREFIX = "设置参数：";

enum class EntryVerdict { Valid, NotANumber, OutOfRange };

// Period in microseconds of a value given in the mode's unit; nullopt for a frequency that
// is not above 0.
std::optional<double> ToPeriodUs(SamplingMode mode, SamplingUnit unit, double value);

// The smallest code whose range holds the period (the bounds belong to the lower code).
std::uint8_t ChoosePrescalerCode(double periodUs);
// Integer part of the exact product period * 6 / divider, never rounded to a double first:
// 6 MHz, stored as a period just below 1/6, gives 0.
std::uint8_t TimerCountFor(double periodUs, std::uint8_t prescalerCode);
TimeBase TimeBaseFor(double periodUs);

// "采样总时长为：" + duration of 32767 periods in ms with four decimals + "ms".
std::string DurationLabel(double periodUs, const std::string& separator);
// "设置参数：" + timer count + " " + prescaler code.
std::string SettingLogLine(const TimeBase& timeBase);

struct LiveCheck {
    EntryVerdict verdict = EntryVerdict::Valid;
    std::string label;  // the new Label1 text when valid
};
// The check made on every change of the entry; the empty text counts as 0.
LiveCheck CheckEntryLive(SamplingMode mode, SamplingUnit unit, const std::string& text, const std::string& separator);

struct SettingCheck {
    EntryVerdict verdict = EntryVerdict::Valid;
    double periodUs = 0;  // valid only with EntryVerdict::Valid
    TimeBase timeBase;
};
// The check made by "设置采样参数"; here the empty text is no number.
SettingCheck CheckEntryForSetting(SamplingMode mode, SamplingUnit unit, const std::string& text, const std::string& separator);

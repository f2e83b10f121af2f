/*
 * Writes this program's capture keys as text pairs and reads them back. CaptureKeys builds the
 * list only for data with a sampling setting: the period comes first, then the time base, the
 * read-back time in microseconds since the epoch, the failed chunks and the match sample, each
 * where present. ApplyCaptureKeys parses them back. It treats a missing period as a file from
 * another tool, and throws std::runtime_error on any malformed value. Numbers go through
 * std::from_chars and std::to_chars, which ignore the locale.
 */
#include "CaptureKeys.h"

#include "SampleTimes.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

constexpr const char* KEY_PERIOD = "operator_period_us";
constexpr const char* KEY_PRESCALER = "prescaler_code";
constexpr const char* KEY_TIMER = "timer_count";
constexpr const char* KEY_READ_BACK = "read_back_at_us";
constexpr const char* KEY_FAILED = "failed_chunks";
constexpr const char* KEY_MATCH = "pattern_match_sample";
// More failures than a read-back has chunks is a damaged file.
constexpr std::size_t MAX_FAILED_CHUNKS = 1024;

template <typename T>
T ParseWhole(std::string_view text, const char* key)
{
    T value{};
    // The whole text must be one number: from_chars takes no leading space or '+', and trailing
    // characters are refused. The error message quotes at most 40 characters of the text.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw std::runtime_error(std::string("malformed ") + key + " '" + std::string(text.substr(0, 40)) + "'");
    return value;
}

double ParsePeriod(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Follows the same whole-text rule as ParseWhole; in addition, PeriodFitsFiles must accept the
    // value.
    if (ec != std::errc() || end != text.data() + text.size() || !PeriodFitsFiles(value))
        throw std::runtime_error(std::string("malformed ") + KEY_PERIOD + " '" + std::string(text.substr(0, 40)) +
                                 "'");
    return value;
}

// "chunk:received/expected:error" separated by commas.
std::string FailedChunksText(const std::vector<ChunkFailure>& failures)
{
    std::string text;
    for (const ChunkFailure& f : failures) {
        if (!text.empty())
            text += ',';
        // Chunk 3 that received 10 of 64 with error 5, followed by chunk 7 with 0 of 64 and error
        // 2, gives "3:10/64:5,7:0/64:2".
        text += std::to_string(f.chunk) + ':' + std::to_string(f.received) + '/' + std::to_string(f.expected) + ':' +
                std::to_string(f.error);
    }
    return text;
}

std::vector<ChunkFailure> ParseFailedChunks(std::string_view text)
{
    std::vector<ChunkFailure> failures;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // A trailing comma simply ends the loop, but an empty item between two commas has no colon
        // and throws.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // c1 is the first colon, slash the first slash and c2 the last colon, and they must stand
        // in that order; "3:10/64:5" gives 1, 4 and 7. With a single colon, c2 equals c1 and the
        // item is refused.
        const std::size_t c1 = item.find(':'), slash = item.find('/'), c2 = item.rfind(':');
        if (c1 == std::string_view::npos || slash == std::string_view::npos || c2 == c1 || slash < c1 || c2 < slash)
            throw std::runtime_error(std::string("malformed ") + KEY_FAILED);
        ChunkFailure f;
        f.chunk = ParseWhole<int>(item.substr(0, c1), KEY_FAILED);
        f.received = ParseWhole<int>(item.substr(c1 + 1, slash - c1 - 1), KEY_FAILED);
        f.expected = ParseWhole<int>(item.substr(slash + 1, c2 - slash - 1), KEY_FAILED);
        f.error = ParseWhole<int>(item.substr(c2 + 1), KEY_FAILED);
        // The error code may be negative, but the other fields may not. The size test throws on
        // the 1025th item, so at most 1024 are kept.
        if (f.chunk < 0 || f.received < 0 || f.expected < 0 || failures.size() >= MAX_FAILED_CHUNKS)
            throw std::runtime_error(std::string("malformed ") + KEY_FAILED);
        failures.push_back(f);
    }
    return failures;
}

}  // namespace

std::string ExactNumber(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes the shortest text that reads back as the same double, and 64 bytes hold any
    // such text. A failed conversion gives "0".
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

namespace {

using ReadBackTime = std::optional<std::chrono::system_clock::time_point>;

KeyValues KeysOf(const SamplingSetting& sampling, const ReadBackTime& readBackAt,
                 const std::vector<ChunkFailure>& failedChunks, const std::optional<std::uint64_t>& matchAt)
{
    // The period always comes first. Prescaler and timer are written together or not at all, which
    // matches the check in ApplyKeys.
    KeyValues keys{{KEY_PERIOD, ExactNumber(sampling.operatorPeriodUs)}};
    if (const auto& tb = sampling.timeBase) {
        keys.emplace_back(KEY_PRESCALER, std::to_string(tb->prescalerCode));
        keys.emplace_back(KEY_TIMER, std::to_string(tb->timerCount));
    }
    if (readBackAt) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(readBackAt->time_since_epoch()).count();
        keys.emplace_back(KEY_READ_BACK, std::to_string(us));
    }
    if (!failedChunks.empty())
        keys.emplace_back(KEY_FAILED, FailedChunksText(failedChunks));
    if (matchAt)
        keys.emplace_back(KEY_MATCH, std::to_string(*matchAt));
    return keys;
}

bool ApplyKeys(const std::map<std::string, std::string>& keys, SamplingSetting& sampling, ReadBackTime& readBackAt,
               std::vector<ChunkFailure>& failedChunks, std::optional<std::uint64_t>& matchAt)
{
    const auto period = keys.find(KEY_PERIOD);
    // A missing period returns false before any output is touched, so data from another tool keeps
    // its values.
    if (period == keys.end())
        return false;
    sampling.operatorPeriodUs = ParsePeriod(period->second);

    const auto prescaler = keys.find(KEY_PRESCALER), timer = keys.find(KEY_TIMER);
    // Having exactly one of the two keys is an error; having neither means there is no time base.
    if ((prescaler == keys.end()) != (timer == keys.end()))
        throw std::runtime_error("time base recorded only in part");
    sampling.timeBase.reset();
    if (prescaler != keys.end()) {
        const int code = ParseWhole<int>(prescaler->second, KEY_PRESCALER);
        const int count = ParseWhole<int>(timer->second, KEY_TIMER);
        // The count must fit the byte it is stored in, and the code must lie within the prescaler
        // code range.
        if (code < MIN_PRESCALER_CODE || code > MAX_PRESCALER_CODE || count < 0 || count > 255)
            throw std::runtime_error("time base out of range");
        sampling.timeBase = TimeBase{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(count)};
    }

    // Each optional field is cleared before it is read, so a key absent from the file leaves no
    // earlier value behind.
    readBackAt.reset();
    if (const auto at = keys.find(KEY_READ_BACK); at != keys.end()) {
        const auto us = ParseWhole<std::int64_t>(at->second, KEY_READ_BACK);
        // Within what the clock can hold in nanoseconds (about ±285 years around 1970).
        if (us < -9'000'000'000'000'000 || us > 9'000'000'000'000'000)
            throw std::runtime_error(std::string("malformed ") + KEY_READ_BACK);
        readBackAt = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(us)));
    }

    failedChunks.clear();
    if (const auto failed = keys.find(KEY_FAILED); failed != keys.end())
        failedChunks = ParseFailedChunks(failed->second);
    matchAt.reset();
    if (const auto match = keys.find(KEY_MATCH); match != keys.end())
        matchAt = ParseWhole<std::uint64_t>(match->second, KEY_MATCH);
    return true;
}

}  // namespace

KeyValues CaptureKeys(const LogicData& data)
{
    // Without a rate there is no period to record, and the other keys go only with one.
    if (!data.sampling)
        return {};
    return KeysOf(*data.sampling, data.readBackAt, data.failedChunks, data.patternMatchAt);
}

bool ApplyCaptureKeys(const std::map<std::string, std::string>& keys, LogicData& data)
{
    SamplingSetting sampling;
    // readBackAt, failedChunks and patternMatchAt are written straight into data, while sampling
    // goes through a local copy. A key that throws after those fields are set leaves them changed
    // but leaves data.sampling as it was.
    if (!ApplyKeys(keys, sampling, data.readBackAt, data.failedChunks, data.patternMatchAt))
        return false;
    data.sampling = sampling;
    return true;
}

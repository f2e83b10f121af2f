// Reads value change dumps of this program and of other tools: up to 64 1-bit signals, at the
// file's full length.
// This program's own files carry the sampling in a comment; for others the sample period
// is the greatest common step between timestamps.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "AtomicFile.h"
#include "CaptureKeys.h"
#include "ChannelNameRules.h"
#include "FileFormat.h"
#include "MemoryBudget.h"
#include "SampleTimes.h"
#include "VcdGrid.h"

namespace {

constexpr std::size_t MAX_VCD_BYTES = std::size_t{1} << 30;
// Timestamps beyond this would overflow the arithmetic of the sample grid.
constexpr std::int64_t MAX_TIME = std::int64_t{1} << 52;

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error(why); }

class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}
    // The next white-space separated word; empty at the end.
    std::string_view Next()
    {
        while (pos_ < text_.size() && IsSpace(text_[pos_]))
            ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }
    // The words up to "$end".
    std::vector<std::string_view> UntilEnd(std::string_view keyword)
    {
        std::vector<std::string_view> words;
        for (std::string_view w = Next(); w != "$end"; w = Next()) {
            if (w.empty())
                Refuse(std::string(keyword).append(" has no $end"));
            words.push_back(w);
        }
        return words;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::int64_t ParseTime(std::string_view digits)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > MAX_TIME)
        Refuse("bad timestamp '#" + std::string(digits.substr(0, 20)) + "'");
    return value;
}

// Key of this program's comment for a file written without a rate: its timestamps count samples.
constexpr const char* KEY_RATE = "sample_rate";
constexpr const char* UNKNOWN_RATE = "unknown";

struct Change {
    std::int64_t time;
    std::uint64_t value;  // every channel after the changes at this time
    bool changed;        // whether any kept channel changed at this time
};

// Whether every timestamp, counted from the first, is the time of a sample on the grid.
bool OnGrid(const std::vector<Change>& changes, std::int64_t first, const VcdGrid& grid)
{
    const double periodUnits = static_cast<double>(grid.Time(SAMPLE_COUNT)) / SAMPLE_COUNT;
    for (const Change& c : changes) {
        const std::int64_t t = c.time - first;
        const auto index = static_cast<std::int64_t>(std::llround(static_cast<double>(t) / periodUnits));
        if (grid.Time(index) != t)
            return false;
    }
    return true;
}

// A VCD before its samples are laid out: the data's shape (no units), its warnings, its value
// changes and the grid they are sampled on. The samples come as runs of one level, so that a long
// steady stretch costs nothing until it is laid out.
struct VcdSamples {
    LogicOpenResult result;
    LogicData data;
    std::vector<Change> changes;
    std::int64_t first = 0;
    std::int64_t step = 1;
    bool ownGrid = false;
    VcdGrid grid;
    std::int64_t samples = 0;

    std::int64_t TimeOf(std::int64_t i) const { return first + (ownGrid ? grid.Time(i) : i * step); }
    // The index of the first sample at or after time t (t >= first).
    std::int64_t FirstAtOrAfter(std::int64_t t) const
    {
        if (!ownGrid)
            return (t - first + step - 1) / step;
        const double periodUnits = static_cast<double>(grid.Time(SAMPLE_COUNT)) / SAMPLE_COUNT;
        auto i = std::max<std::int64_t>(0, static_cast<std::int64_t>(static_cast<double>(t - first) / periodUnits));
        while (i > 0 && TimeOf(i - 1) >= t)
            --i;
        while (TimeOf(i) < t)
            ++i;
        return i;
    }
    // run(level, count) for each stretch of samples at one level, in order; stops when it returns false.
    template <typename Run>
    bool ForEachRun(Run run) const
    {
        std::int64_t from = 0;
        for (std::size_t k = 0; k < changes.size() && from < samples; ++k) {
            const std::int64_t to =
                k + 1 < changes.size() ? std::min(samples, FirstAtOrAfter(changes[k + 1].time)) : samples;
            if (to > from && !run(changes[k].value, static_cast<std::uint64_t>(to - from)))
                return false;
            from = std::max(from, to);
        }
        return true;
    }
    std::uint64_t Bytes() const { return static_cast<std::uint64_t>(samples) * data.unitSize; }
};

VcdSamples Parse(std::string_view text)
{
    VcdSamples parsed;
    LogicOpenResult& result = parsed.result;
    LogicData& data = parsed.data;
    std::vector<std::string> names;
    Tokens tokens(text);
    double unitNs = 0;
    std::unordered_map<std::string, int> channelOf;  // identifier -> channel
    int oneBitSignals = 0, otherSignals = 0;
    std::map<std::string, std::string> ownKeys;
    bool definitionsEnded = false;

    // The header.
    while (!definitionsEnded) {
        const std::string_view w = tokens.Next();
        if (w.empty())
            Refuse("no $enddefinitions: not a VCD file");
        if (w == "$timescale") {
            const auto words = tokens.UntilEnd(w);
            std::string joined;
            for (auto part : words)
                joined += part;
            const std::size_t digits = joined.find_first_not_of("0123456789");
            unitNs = digits == std::string::npos || digits == 0
                         ? 0
                         : TimescaleNs(joined.substr(0, digits), joined.substr(digits));
            if (unitNs <= 0)
                Refuse("unknown timescale '" + joined.substr(0, 20) + "'");
        } else if (w == "$var") {
            const auto words = tokens.UntilEnd(w);
            if (words.size() < 4)
                Refuse("malformed $var");
            if (words[1] != "1" || words[0] == "real" || words[0] == "event") {
                ++otherSignals;
                continue;
            }
            ++oneBitSignals;
            const std::string id(words[2]);
            if (oneBitSignals <= MAX_LOGIC_CHANNELS && !channelOf.count(id)) {
                const int channel = static_cast<int>(channelOf.size());
                channelOf[id] = channel;
                names.push_back(DefaultChannelName(channel + 1));
                if (const auto problem = ChannelNameProblem(words[3], CaptureFormat::Vcd))
                    result.warnings.push_back(
                        {.kind = FileWarning::Kind::UnusableName, .channel = channel, .problem = *problem});
                else
                    names.back() = std::string(words[3]);
            }
        } else if (w == "$comment") {
            const auto words = tokens.UntilEnd(w);
            if (!words.empty() && words[0] == "tavrel")
                for (std::size_t k = 1; k < words.size(); ++k)
                    if (const std::size_t eq = words[k].find('='); eq != std::string_view::npos)
                        ownKeys[std::string(words[k].substr(0, eq))] = std::string(words[k].substr(eq + 1));
        } else if (w == "$enddefinitions") {
            tokens.UntilEnd(w);
            definitionsEnded = true;
        } else if (w == "$date" || w == "$version" || w == "$scope" || w == "$upscope") {
            tokens.UntilEnd(w);
        } else {
            Refuse("unexpected '" + std::string(w.substr(0, 20)) + "' in the header: not a VCD file");
        }
    }
    if (unitNs <= 0)
        Refuse("no $timescale");
    if (channelOf.empty())
        Refuse("no 1-bit signals in the file");
    if (oneBitSignals > MAX_LOGIC_CHANNELS)
        result.warnings.push_back(
            {.kind = FileWarning::Kind::KeptSignals, .count = oneBitSignals, .kept = MAX_LOGIC_CHANNELS});
    data.channelNames = std::move(names);
    data.unitSize = UnitSizeFor(data.ChannelCount());
    if (otherSignals > 0)
        result.warnings.push_back({.kind = FileWarning::Kind::LeftOutWideSignals, .count = otherSignals});

    // The value changes.
    std::vector<Change> changes;
    std::uint64_t value = 0;
    bool undefinedSeen = false;
    for (std::string_view w = tokens.Next(); !w.empty(); w = tokens.Next()) {
        const char c = w[0];
        if (c == '#') {
            const std::int64_t t = ParseTime(w.substr(1));
            if (!changes.empty() && t < changes.back().time)
                Refuse("timestamps go backwards at #" + std::to_string(t));
            if (changes.empty() || t > changes.back().time)
                changes.push_back({t, value, false});
        } else if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
            if (changes.empty())
                Refuse("a value change before the first timestamp");
            const auto it = channelOf.find(std::string(w.substr(1)));
            if (it == channelOf.end())
                continue;  // a signal that was left out
            undefinedSeen |= c != '0' && c != '1';
            const std::uint64_t bit = std::uint64_t{1} << it->second;
            value = c == '1' ? (value | bit) : (value & ~bit);
            changes.back().value = value;
            changes.back().changed = true;
        } else if (c == 'b' || c == 'B' || c == 'r' || c == 'R') {
            tokens.Next();  // the identifier of a wider signal that was left out
        } else if (c == '$') {
            // $dumpvars, $dumpall, $dumpon, $dumpoff and their $end only group changes; a comment is skipped.
            if (w == "$comment")
                tokens.UntilEnd(w);
        } else {
            Refuse("unexpected '" + std::string(w.substr(0, 20)) + "' in the value changes");
        }
    }
    if (changes.empty())
        Refuse("no timestamps in the file");
    if (undefinedSeen)
        result.warnings.push_back({.kind = FileWarning::Kind::UndefinedLevels});

    // The sample grid: this program's own, or the greatest common step of the file.
    const bool own = ApplyCaptureKeys(ownKeys, data);
    const auto rateKey = ownKeys.find(KEY_RATE);
    const bool unknownRate = !own && rateKey != ownKeys.end() && rateKey->second == UNKNOWN_RATE;
    const std::int64_t first = changes.front().time;
    // A last timestamp without changes marks where the last sample ends.
    const std::int64_t end = changes.back().changed ? changes.back().time + 1 : changes.back().time;
    std::int64_t step = 0;
    const VcdGrid grid = VcdGrid::Of(data.sampling.value_or(SamplingSetting{}));
    // An own file is read on its own period's grid only where every timestamp lies on it; one that
    // was edited or rewritten since is read by its timestamps, as another tool's file is.
    const bool ownGrid = own && static_cast<double>(grid.unitNs) == unitNs && OnGrid(changes, first, grid);
    if (!ownGrid) {
        for (std::size_t k = 1; k < changes.size(); ++k)
            step = std::gcd(step, changes[k].time - changes[k - 1].time);
        // A file of this program's without a rate counts samples in its nanoseconds, whatever
        // steps its changes happen to take.
        if (step == 0 || (unknownRate && unitNs == 1))
            step = 1;
        const double periodUs = static_cast<double>(step) * unitNs / 1000.0;
        if (unknownRate) {
            data.sampling.reset();
        } else {
            if (!PeriodFitsFiles(periodUs))
                Refuse("sample period out of range (1 ns to one day)");
            if (own)
                result.warnings.push_back({.kind = FileWarning::Kind::TimestampsDisagree,
                                           .ownPeriodUs = data.RealPeriodUs(),
                                           .readPeriodUs = periodUs});
            data.sampling = SamplingSetting{periodUs, std::nullopt};
        }
    }
    parsed.first = first;
    parsed.step = step == 0 ? 1 : step;
    parsed.ownGrid = ownGrid;
    parsed.grid = grid;
    // The number of samples: the first grid time at or after the end.
    parsed.samples = parsed.FirstAtOrAfter(end);
    if (parsed.samples <= 0)
        Refuse("no samples in the file");
    // A handful of timestamps may stand for any number of samples: the documented bound holds
    // however they are read.
    if (parsed.samples > static_cast<std::int64_t>(MAX_HELD_SAMPLE_BYTES / data.unitSize))
        Refuse("the file holds " + std::to_string(parsed.samples) + " samples, more than the " +
               std::to_string(MAX_HELD_SAMPLE_BYTES >> 20) + " MiB of samples that are held");
    parsed.changes = std::move(changes);
    return parsed;
}

// Every sample held; bounded before anything is allocated.
LogicOpenResult Read(std::string_view text, const HoldLimit& limit)
{
    VcdSamples parsed = Parse(text);
    LogicData& data = parsed.data;
    const auto samples = static_cast<std::uint64_t>(parsed.samples);
    if (samples > limit.bytes / data.unitSize)
        Refuse("the file holds " + std::to_string(samples) + " samples, more than the " +
               std::to_string(limit.bytes >> 20) + " MiB of samples that are held");
    if (samples > limit.samples) {
        LogicOpenResult refused = Failure{"the file holds " + std::to_string(samples) + " samples, more than the " +
                                          std::to_string(limit.samples) + " that are held"};
        refused.samplesOverLimit = samples;
        return refused;
    }
    if (parsed.Bytes() > limit.memory)
        Refuse(MemoryRefusal(parsed.Bytes(), limit.memory));
    data.units.resize(static_cast<std::size_t>(parsed.Bytes()));
    std::uint8_t* unit = data.units.data();
    parsed.ForEachRun([&](std::uint64_t level, std::uint64_t count) {
        for (; count > 0; --count, unit += data.unitSize)
            for (std::size_t b = 0; b < data.unitSize; ++b)
                unit[b] = static_cast<std::uint8_t>(level >> (8 * b));
        return true;
    });
    parsed.result.data = std::move(data);
    return std::move(parsed.result);
}

// Runs this long go on as one repeated unit where the receiver takes them so.
constexpr std::uint64_t LONG_RUN = 4096;
// The samples laid out at once otherwise.
constexpr std::size_t BLOCK_UNITS = 1 << 16;

// The samples handed on as they are laid out, none held beyond a block.
LogicOpenResult Stream(std::string_view text, const LogicStreamCallbacks& to)
{
    VcdSamples parsed = Parse(text);
    const std::size_t size = parsed.data.unitSize;
    if (to.shape(parsed.data, static_cast<std::uint64_t>(parsed.samples))) {
        std::vector<std::uint8_t> block;
        block.reserve(BLOCK_UNITS * size);
        const auto flush = [&] {
            const bool more = block.empty() || to.units(block);
            block.clear();
            return more;
        };
        std::uint8_t unit[MAX_UNIT_SIZE];
        const bool whole = parsed.ForEachRun([&](std::uint64_t level, std::uint64_t count) {
            for (std::size_t b = 0; b < size; ++b)
                unit[b] = static_cast<std::uint8_t>(level >> (8 * b));
            if (to.repeats && count >= LONG_RUN)
                return flush() && to.repeats({unit, size}, count);
            for (; count > 0; --count) {
                block.insert(block.end(), unit, unit + size);
                if (block.size() == BLOCK_UNITS * size && !flush())
                    return false;
            }
            return true;
        });
        if (whole)
            flush();
    }
    parsed.result.data = std::move(parsed.data);
    return std::move(parsed.result);
}

}  // namespace

LogicOpenResult DecodeVcd(std::string_view bytes) { return DecodeVcd(bytes, MAX_HELD_SAMPLE_BYTES); }

LogicOpenResult DecodeVcd(std::string_view bytes, std::uint64_t maxHeldBytes) { return DecodeVcd(bytes, HoldLimit{maxHeldBytes}); }

namespace {

// A reader's refusal, and memory that ran out all the same, as a failure with its reason.
template <typename Read>
LogicOpenResult Failing(Read read)
{
    try {
        return read();
    } catch (const std::runtime_error& e) {
        return Failure{e.what()};
    } catch (const std::bad_alloc&) {
        return Failure{OUT_OF_MEMORY};
    }
}

}  // namespace

LogicOpenResult DecodeVcd(std::string_view bytes, const HoldLimit& limit)
{
    return Failing([&] { return Read(bytes, limit); });
}

LogicOpenResult OpenVcd(const std::string& path, const HoldLimit& limit)
{
    return Failing([&] {
        const ReadResult file = ReadFileCapped(path, MAX_VCD_BYTES);
        if (!file.Ok())
            return LogicOpenResult(Failure{file.error});
        return Read(file.bytes, limit);
    });
}

LogicOpenResult StreamVcd(const std::string& path, const LogicStreamCallbacks& to)
{
    return Failing([&] {
        const ReadResult file = ReadFileCapped(path, MAX_VCD_BYTES);
        if (!file.Ok())
            return LogicOpenResult(Failure{file.error});
        return Stream(file.bytes, to);
    });
}

LogicOpenResult StreamVcdFrom(int fd, std::string head, const LogicStreamCallbacks& to)
{
    return Failing([&] {
        // A file's bound, and the memory free for the text now: a pipe does not say how long it is.
        const std::uint64_t budget = std::min<std::uint64_t>(MAX_VCD_BYTES, MemoryForSamples());
        const ReadResult text = ReadDescriptorCapped(fd, std::move(head), static_cast<std::size_t>(budget));
        if (!text.Ok())
            return LogicOpenResult(Failure{"the VCD holds " + text.error + ", more than is held of one"});
        return Stream(text.bytes, to);
    });
}

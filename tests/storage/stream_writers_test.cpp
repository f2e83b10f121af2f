// The CSV and raw writers over recordings wider than one byte a sample: every channel's level
// lands in its own column or bit, and the rows carry the sample's time or number.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ByteSink.h"
#include "FileFormat.h"

namespace {

// Channel n of sample s is high when bit n of (s * 37 + n) is odd: a different pattern on every
// channel and in every byte of the unit.
LogicData Wide(int channels, int samples, std::optional<SamplingSetting> sampling)
{
    LogicData data;
    data.unitSize = UnitSizeFor(channels);
    data.channelNames = DefaultChannelNameList(channels);
    data.sampling = sampling;
    data.units.assign(data.unitSize * static_cast<std::size_t>(samples), 0);
    for (int s = 0; s < samples; ++s)
        for (int n = 0; n < channels; ++n)
            if ((s * 37 + n) % 3 == 0)
                data.units[data.unitSize * static_cast<std::size_t>(s) + static_cast<std::size_t>(n) / 8] |=
                    static_cast<std::uint8_t>(1u << (n % 8));
    return data;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(StreamWriters, CsvHasAColumnPerChannelOfAWideRecording)
{
    for (const int channels : {1, 8, 9, 12, 16, 17, 24, 64}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        for (const bool rate : {true, false}) {
            const LogicData data = Wide(channels, 5, rate ? std::optional(SamplingSetting{0.5, std::nullopt})
                                                          : std::nullopt);
            StringSink sink;
            ASSERT_EQ(WriteCsv(data, sink).error, "");
            const std::vector<std::string> lines = Lines(sink.text);
            ASSERT_EQ(lines.size(), 6u);
            std::string header = rate ? "time_us" : "sample";
            for (int n = 1; n <= channels; ++n)
                header += ",D" + std::to_string(n);
            EXPECT_EQ(lines[0], header);
            for (int s = 0; s < 5; ++s) {
                std::string row = rate ? std::to_string(s / 2) + (s % 2 ? ".500" : ".000") : std::to_string(s);
                for (int n = 0; n < channels; ++n)
                    row += (s * 37 + n) % 3 == 0 ? ",1" : ",0";
                EXPECT_EQ(lines[static_cast<std::size_t>(s) + 1], row) << "sample " << s;
            }
        }
    }
}

TEST(StreamWriters, RawKeepsEveryByteOfTheUnit)
{
    for (const int channels : {8, 9, 16, 24, 57}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const LogicData data = Wide(channels, 7, std::nullopt);
        StringSink sink;
        ASSERT_EQ(WriteRaw(data, sink).error, "");
        EXPECT_EQ(sink.text, std::string(data.units.begin(), data.units.end()));
    }
}

}  // namespace

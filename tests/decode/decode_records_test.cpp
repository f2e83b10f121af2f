// The records a run's decoder process writes back: each crosses the pipe and reads back as the
// value it was, whatever its texts hold; a line that is no record, or a record with a field too
// many, too few or not a number, is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "DecodeRecords.h"

namespace {

namespace protocol = decode_protocol;

// The protocol's separators and escapes, and text beyond ASCII.
const std::string AWKWARD = "tab\there, new\nline, back\\slash, \\t as typed, cr\r, 中文, ";

TEST(DecodeRecords, EachRecordReadsBackAsItWasWritten)
{
    const protocol::RunRecord records[] = {
        protocol::InstanceRecord{0, "uart-1", "uart"},
        protocol::InstanceRecord{63, AWKWARD, ""},
        protocol::AnnotationRecord{1, 0, std::numeric_limits<std::uint64_t>::max(), 7, -1, {AWKWARD, "", "D"}},
        protocol::AnnotationRecord{0, 5, 6, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), {}},
        protocol::LoadingRecord{"i2c"},
        protocol::LoadedRecord{AWKWARD},
        protocol::ProgressRecord{4096, 32768},
        protocol::ErrorRecord{AWKWARD},
        protocol::RefusedRecord{"protocol decoder 'uart' has no option 'x'"},
        protocol::DetailRecord{""},
        protocol::DetailRecord{"  File \"pd.py\", line 3\t中"},
        protocol::EndRecord{},
    };
    for (const protocol::RunRecord& record : records) {
        std::string line;
        protocol::AppendRecord(line, record);
        SCOPED_TRACE(line);
        // One line, so that a reader splits records at newlines only.
        ASSERT_EQ(line.find('\n'), line.size() - 1);
        EXPECT_EQ(protocol::ParseRecord(std::string_view(line).substr(0, line.size() - 1)), record);
    }
}

TEST(DecodeRecords, ALineThatIsNoWholeRecordIsRefused)
{
    const char* const lines[] = {
        "",
        "no record",
        "\x01\xffno record\there",  // what a decoder printing into the pipe leaves
        "Ann\t0\t1\t2\t0\t0",        // names are exact
        "ann\t0\t1\t2\t0",           // too few fields
        "ann\tx\t1\t2\t0\t0",
        "ann\t0\t-1\t2\t0\t0",         // a sample number is never negative
        "ann\t0\t1\t2\t2147483648\t0",  // a class beyond an int
        "ann\t0\t1\t2\t0\t1.5",
        "instance\t0\tuart-1",
        "instance\t0\tuart-1\tuart\textra",
        "instance\t-1\tuart-1\tuart",
        "progress\t1",
        "progress\t1\t2\t3",
        "progress\t1\t",
        "progress\t 1\t2",
        "error",
        "error\tone\ttwo",
        "refused",
        "detail\ta\tb",
        "loading",
        "loaded\ta\tb",
        "end\t",
        "end\textra",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(protocol::ParseRecord(line).has_value());
    }
}

}  // namespace

// The pattern as text: each condition word, channels by the capture's names, and every refusal
// in its one line.
#include <gtest/gtest.h>

#include "EmulatedAnalyzer.h"
#include "PatternText.h"

namespace {

using P = PinCondition;
const std::vector<std::string> NAMES = {"D1", "CLK", "D3", "CS#", "D5", "D6", "D7", "D8", "D9"};

struct Taken {
    const char* text;
    std::vector<std::pair<int, P>> pins;  // every other channel is either
};

TEST(PatternText, ConditionsAndChannelsAreTaken)
{
    const Taken cases[] = {
        {"D1=rise,D6=1", {{0, P::Rising}, {5, P::High}}},
        {"D1=0", {{0, P::Low}}},
        {"D1=low,D3=high", {{0, P::Low}, {2, P::High}}},
        {"CLK=fall,CS#=0", {{1, P::Falling}, {3, P::Low}}},
        {"D8=↑", {{7, P::Rising}}},
        {"D8=↓,D9=1", {{7, P::Falling}, {8, P::High}}},
        {"D1=x,D5=X", {}},
    };
    for (const Taken& c : cases) {
        const ParsedPattern parsed = ParsePatternText(c.text, NAMES);
        ASSERT_TRUE(parsed.Ok()) << c.text << ": " << parsed.error;
        SamplePattern expected;
        for (auto [channel, condition] : c.pins)
            expected.pins[static_cast<std::size_t>(channel)] = condition;
        EXPECT_EQ(parsed.pattern, expected) << c.text;
    }
}

TEST(PatternText, RefusesWhatIsNoPatternInOneLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"},
        {"D1", "not CHANNEL=CONDITION"},
        {"=1", "not CHANNEL=CONDITION"},
        {"D1=1,", "not CHANNEL=CONDITION"},
        {"D10=1", "does not have: 'D10'"},
        {"d1=1", "does not have: 'd1'"},
        {"D1=2", "not 0, 1, x, rise or fall: '2'"},
        {"D1=", "not 0, 1, x, rise or fall: ''"},
        {"D1=1,D1=0", "names 'D1' twice"},
        {"D1=rise,D3=fall", "more than one edge"},
    };
    for (const auto& [text, why] : cases) {
        const ParsedPattern parsed = ParsePatternText(text, NAMES);
        EXPECT_NE(parsed.error.find(why), std::string::npos) << text << ": " << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << text;
    }
}

}  // namespace

// The emulated analyzer's mark, which capture --until's tests look for: at every time base of the
// first prescaler the unmarked signals never hold the pattern, and a marked capture holds it
// first at MARK_AT.
TEST(PatternText, EmulatorMarkIsFoundOnlyInMarkedCaptures)
{
    const std::vector<std::string> names = DefaultChannelNameList(CHANNEL_COUNT);
    const ParsedPattern mark = ParsePatternText("D6=fall,D7=0", names);
    ASSERT_TRUE(mark.Ok());
    for (std::uint8_t code : {std::uint8_t{1}})
        for (int timerCount = 0; timerCount <= 255; ++timerCount) {
            SampleArray samples = EmulatedAnalyzer::Signals(code, static_cast<std::uint8_t>(timerCount));
            EXPECT_FALSE(FirstMatchIn(ReadBackData(samples), mark.pattern)) << int(code) << "/" << timerCount;
            EmulatedAnalyzer::Mark(samples);
            EXPECT_EQ(FirstMatchIn(ReadBackData(samples), mark.pattern), int(EmulatedAnalyzer::MARK_AT))
                << int(code) << "/" << timerCount;
        }
}

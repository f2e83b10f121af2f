// Numbers as the operator types and reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "NumberText.h"
#include "Units.h"

namespace {

// A case with an empty expected must be rejected; separator is the only decimal mark ParseNumber
// is given, so "0.66" parses with "." but not with ",".
struct ParseCase {
    const char* text;
    const char* separator;
    std::optional<double> expected;
};

// The cases mark out the grammar: surrounding spaces, one optional sign, digits with at most one
// separator and at least one digit, then an optional exponent that needs its own digits. Hex, inf,
// nan and 1e400, which is past a double's range, are refused; the subnormal 1e-310 is accepted.
TEST(ParseNumber, AcceptsTheDecimalGrammarAndRejectsEverythingElse)
{
    const ParseCase cases[] = {
        {"0.66", ".", 0.66},
        {"  0.66  ", ".", 0.66},
        {"+1", ".", 1.0},
        {"-1.5", ".", -1.5},
        {"42", ".", 42.0},
        {".5", ".", 0.5},
        {"5.", ".", 5.0},
        {"1e3", ".", 1000.0},
        {"1E-3", ".", 0.001},
        {"1.5e+2", ".", 150.0},
        {"1.e2", ".", 100.0},
        {"0,66", ",", 0.66},
        {"6,25e0", ",", 6.25},
        {"1e-310", ".", 1e-310},  // subnormal, still a double
        {"", ".", std::nullopt},
        {"   ", ".", std::nullopt},
        {"abc", ".", std::nullopt},
        {"12a", ".", std::nullopt},
        {"1 2", ".", std::nullopt},
        {"1.2.3", ".", std::nullopt},
        {"0x10", ".", std::nullopt},
        {"inf", ".", std::nullopt},
        {"nan", ".", std::nullopt},
        {"-", ".", std::nullopt},
        {"+", ".", std::nullopt},
        {".", ".", std::nullopt},
        {"--1", ".", std::nullopt},
        {"1e", ".", std::nullopt},
        {"e5", ".", std::nullopt},
        {"1e+", ".", std::nullopt},
        {"0.66", ",", std::nullopt},  // a point is no separator in a comma locale
        {"0,66", ".", std::nullopt},
        {"1e400", ".", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" separator \"" + c.separator + "\"");
        const std::optional<double> got = ParseNumber(c.text, c.separator);
        // Presence is asserted first, so *c.expected is never read for a case that should have
        // been rejected.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            // Exact equality: the parsed value must be the very double that the matching literal
            // gives.
            EXPECT_EQ(*got, *c.expected);
        }
    }
}

TEST(ParseNumber, KeepsTheSignOfZero)
{
    const std::optional<double> got = ParseNumber("-0", ".");
    ASSERT_TRUE(got.has_value());
    // -0.0 compares equal to 0.0, so only signbit shows that the minus was kept.
    EXPECT_EQ(*got, 0.0);
    EXPECT_TRUE(std::signbit(*got));
}

// value is long double, so 0.125L is an exact tie, while the unsuffixed 1.005 brings a double's
// rounding error into the case.
struct FormatCase {
    long double value;
    int decimals;
    const char* separator;
    const char* expected;
};

// Worked figure: 0.66 × 32767 × 0.001 = 21.62622, which at four places is 21.6262. A value that
// rounds to zero, such as -0.00001, is printed with no minus.
TEST(FormatFixed, RoundsTheExactBinaryValueWithTiesAwayFromZero)
{
    const FormatCase cases[] = {
        // exact ties in binary
        {0.125L, 2, ".", "0.13"},
        {-0.125L, 2, ".", "-0.13"},
        {0.375L, 2, ".", "0.38"},
        {0.03125L, 4, ".", "0.0313"},
        {2.5L, 0, ".", "3"},
        // look like ties in decimal, but the stored double lies below / above
        {1.005, 2, ".", "1.00"},
        {0.005, 2, ".", "0.01"},
        // carries that reach the integer digits
        {0.96875L, 1, ".", "1.0"},
        {9.96875L, 1, ".", "10.0"},
        // zero and values that round to zero carry no sign
        {0.0L, 4, ".", "0.0000"},
        {-0.0L, 4, ".", "0.0000"},
        {-0.00001L, 4, ".", "0.0000"},
        // the duration label's figures
        {0.66L * 32767 * 0.001L, 4, ".", "21.6262"},
        {43520.0L * 32767 * 0.001L, 4, ".", "1426019.8400"},
        {1234.5L, 2, ".", "1234.50"},
        // the locale's separator
        {21.62622L, 4, ",", "21,6262"},
        {-3.25L, 2, ",", "-3,25"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE("expected " + std::string(c.expected));
        EXPECT_EQ(FormatFixed(c.value, c.decimals, c.separator), c.expected);
    }
}

// Whole numbers such as 20 and 43520 come out with no separator and no trailing zeros.
TEST(FormatShortest, GivesTheFewestDigitsWithTheSeparator)
{
    struct Case {
        double value;
        const char* separator;
        const char* expected;
    } cases[] = {
        {0.66, ".", "0.66"},
        {0.66, ",", "0,66"},
        {20, ",", "20"},
        {-1.5, ",", "-1,5"},
        {43520, ".", "43520"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatShortest(c.value, c.separator), c.expected) << c.value << " with '" << c.separator << "'";
}

// Values below 0x10 are padded to two digits, so 0x0A gives "0A", not "A".
TEST(FormatHex2, GivesTwoUpperCaseDigits)
{
    EXPECT_EQ(FormatHex2(0x00), "00");
    EXPECT_EQ(FormatHex2(0x0A), "0A");
    EXPECT_EQ(FormatHex2(0xA5), "A5");
    EXPECT_EQ(FormatHex2(0xFF), "FF");
}

}  // namespace

/*
 * Checks the texts the search writes. Sizes go into whole units by integer division by 1024, and
 * FileSizeText, GetFileSizeText and GetFileSizeByFind are compared on real files. Elapsed times
 * show six decimals with a chosen separator and are wrapped in the finished and interrupted
 * sentences. The separator is also read from LC_ALL.
 */
#include "search/search_texts.h"

#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sorvane {
namespace {

struct SizeRow {
    std::string name;
    std::int64_t size;
    std::u16string text;
};

class SizeTextTest : public ::testing::TestWithParam<SizeRow> {};

TEST_P(SizeTextTest, WholeUnitsByIntegerDivision)
{
    EXPECT_EQ(FileSizeText(GetParam().size), GetParam().text);
}

// 5000000000 divided by 1024 three times is 4.66, which gives 4 Gb. From 2^50 upward no unit
// applies and the bare number is shown without " b".
const SizeRow kSizeRows[] = {
    {"zero", 0, u"0 b"},
    {"below_a_kilobyte", 1023, u"1023 b"},
    {"one_kilobyte", 1024, u"1 Kb"},
    {"remainder_dropped", 2047, u"1 Kb"},
    {"below_a_megabyte", 1048575, u"1023 Kb"},
    {"one_megabyte", 1048576, u"1 Mb"},
    {"five_thousand_million", 5000000000, u"4 Gb"},
    {"one_terabyte", std::int64_t{1} << 40, u"1 Tb"},
    {"just_below_two_to_the_fifty", (std::int64_t{1} << 50) - 1, u"1023 Tb"},
    {"two_to_the_fifty_has_no_unit", std::int64_t{1} << 50, u"1125899906842624"},
    {"not_found", -1, u"-1 b"},
};
INSTANTIATE_TEST_SUITE_P(Rows, SizeTextTest, ::testing::ValuesIn(kSizeRows),
                         [](const auto& row) { return row.param.name; });

TEST(SizeTextTest, OfPaths)
{
    testing::TempDir dir;
    dir.Write("kilo", std::string(2047, 'x'));
    EXPECT_EQ(GetFileSizeText(dir.u16("kilo")), u"1 Kb");
    // The raw size is 2047 bytes, while the text drops the remainder and shows 1 Kb.
    EXPECT_EQ(GetFileSizeByFind(dir.u16("kilo")), 2047);
    EXPECT_EQ(GetFileSizeText(dir.u16("missing")), u"-1 b");
}

struct ElapsedRow {
    std::string name;
    std::int64_t nanoseconds;
    std::u16string separator;
    std::u16string text;
};

class ElapsedTimeTest : public ::testing::TestWithParam<ElapsedRow> {};

TEST_P(ElapsedTimeTest, SixDecimalsAndTheLocaleSeparator)
{
    EXPECT_EQ(ElapsedTimeText(std::chrono::nanoseconds(GetParam().nanoseconds), GetParam().separator),
              GetParam().text);
}

// 1234500 ns is 1234.5 microseconds and rounds up to 0.001235. 499 ns is under half a microsecond
// and shows as zero.
const ElapsedRow kElapsedRows[] = {
    {"one_and_a_half_with_point", 1500000000, u".", u"1.500000"},
    {"one_and_a_half_with_comma", 1500000000, u",", u"1,500000"},
    {"zero_keeps_a_leading_digit", 0, u".", u"0.000000"},
    {"microseconds_round_half_up", 1234500, u".", u"0.001235"},
    {"below_half_a_microsecond", 499, u",", u"0,000000"},
    {"no_grouping", 12345678901000, u".", u"12345.678901"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ElapsedTimeTest, ::testing::ValuesIn(kElapsedRows),
                         [](const auto& row) { return row.param.name; });

TEST(ElapsedTimeTest, StatusTexts)
{
    EXPECT_EQ(FinishedText(u"1.500000"), u"Finished (Elapsed Time: 1.500000 s)");
    EXPECT_EQ(InterruptedText(u"0,25"), u"Interrupted by user (Elapsed Time: 0,25 s)");
}

// C.UTF-8 is the one locale every test machine has; its separator is the
// point, and a locale that is not installed falls back to the point too.
TEST(ElapsedTimeTest, UserSeparatorFromTheEnvironment)
{
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because the pointer getenv returned may not survive the setenv calls
    // that follow.
    const std::string previous = saved ? saved : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(UserDecimalSeparator(), u".");
    ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(UserDecimalSeparator(), u".");
    // The original LC_ALL is put back, or removed if it was unset, so later tests see the
    // environment unchanged.
    if (saved)
        ::setenv("LC_ALL", previous.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace sorvane

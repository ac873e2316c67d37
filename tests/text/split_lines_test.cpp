/*
 * Checks that SplitLines cuts UTF-16 text into lines at CR LF, lone LF and lone CR. It also checks
 * that the text stops at the first zero character and that a final break adds no line. JoinLines
 * must end every line with CR LF, so that its output splits back into the same lines. The last
 * group checks which byte texts count as having a lone CR among LF breaks.
 */
#include "text/split_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace sorvane {
namespace {

struct SplitRow {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> lines;
};

class SplitLinesTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitLinesTest, CutsAtEveryKindOfBreak)
{
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

// Only CR followed by LF is one break; LF then CR is two, so "a\n\rb" has an empty line in the
// middle. A zero character ends the text wherever it falls, even as the first character.
const SplitRow kRows[] = {
    {"Empty", u"", {}},
    {"NoBreak", u"a", {u"a"}},
    {"CrLf", u"a\r\nb\r\n", {u"a", u"b"}},
    {"LoneLf", u"a\nb", {u"a", u"b"}},
    {"LoneCr", u"a\rb\r", {u"a", u"b"}},
    {"LfCrGivesEmptyLine", u"a\n\rb", {u"a", u"", u"b"}},
    {"LfCrAtEnd", u"a\n\r", {u"a", u""}},
    {"TwoBreaksGiveEmptyLine", u"a\r\n\r\nb", {u"a", u"", u"b"}},
    {"FinalBreakAddsNoLine", u"a\r\n", {u"a"}},
    {"OnlyBreak", u"\r\n", {u""}},
    {"TwoLoneLfs", u"\n\n", {u"", u""}},
    {"CrCrLf", u"a\r\r\nb", {u"a", u"", u"b"}},
    {"BlanksKept", u"  a \r\n\t\r\n", {u"  a ", u"\t"}},
    {"ZeroEndsText", std::u16string(u"a\0b", 3), {u"a"}},
    {"ZeroAfterBreak", std::u16string(u"a\r\n\0b", 5), {u"a"}},
    {"ZeroFirst", std::u16string(u"\0a", 2), {}},
    {"ZeroAfterLoneCr", std::u16string(u"a\r\0", 3), {u"a"}},
    {"NonAscii", u"\u00E7\u011F\r\n\U0001F600", {u"\u00E7\u011F", u"\U0001F600"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, SplitLinesTest, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JoinLines, EveryLineEndsWithCrLfAndTheTextSplitsBack)
{
    EXPECT_EQ(JoinLines({}), u"");
    // A single empty line still gets its CR LF, so it differs from no lines at all.
    EXPECT_EQ(JoinLines({u""}), u"\r\n");
    const std::vector<std::u16string> lines{u"a", u"", u"  \U0001F600 b"};
    EXPECT_EQ(JoinLines(lines), u"a\r\n\r\n  \U0001F600 b\r\n");
    // Splitting the joined text gives back the same lines because the final CR LF adds no line.
    EXPECT_EQ(SplitLines(JoinLines(lines)), lines);
}

struct LoneCrRow {
    const char* name;
    std::string_view text;
    bool lone;
};

class LoneCarriageReturn : public ::testing::TestWithParam<LoneCrRow> {};

TEST_P(LoneCarriageReturn, IsFoundOnlyAmongLineFeeds)
{
    EXPECT_EQ(HasLoneCarriageReturnAmongLineFeeds(GetParam().text), GetParam().lone);
}

using namespace std::string_view_literals;

// A lone CR counts only in text that also breaks at LF. A CR at the very end cuts nothing off.
// Scanning stops at a zero character, so a CR after it is never seen.
const LoneCrRow kLoneCrRows[] = {
    {"LfOnly", "a\nb\n"sv, false},
    {"CrLfOnly", "a\r\nb\r\n"sv, false},
    {"LoneCrThroughout", "a\rb\r"sv, false},
    {"InsideALfLine", "a\rb\nc\n"sv, true},
    {"InsideACrLfList", "a\rb\r\n"sv, true},
    {"FinalBreakCutsNothing", "a\nb\r"sv, false},
    {"BeforeAnEmptyLine", "a\n\rb\n"sv, true},
    {"AfterAZeroCharacter", "a\n\0b\rc"sv, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, LoneCarriageReturn, ::testing::ValuesIn(kLoneCrRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane

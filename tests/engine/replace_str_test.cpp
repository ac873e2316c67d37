// ReplaceStr: the mode from the run's options, the compiled pattern kept
// between calls; the log line's form.
#include "engine/replace.h"
#include "text/error.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

// Each test gets a fresh fixture, so the context and its cached pattern start empty in every test.
class ReplaceStrTest : public ::testing::Test {
protected:
    // ReplaceStr reads the mode from options here and keeps the compiled Replacer in cached
    // between calls.
    ReplaceContext context;

    // Arguments follow MatchOptions' field order: regex, whole word, case sensitive.
    void SetBoxes(bool regex, bool wholeWord, bool caseSensitive)
    {
        context.options = MatchOptions{regex, wholeWord, caseSensitive};
    }
};

struct ModeRow {
    const char* name;
    bool regex, wholeWord, caseSensitive;
    std::u16string_view expected;  // "cat" replaced by "<$&>" in kSubject
};
// Holds a lower-case cat, a capitalized one and one inside the word concat, so each row shows
// which of the three the mode takes.
constexpr std::u16string_view kSubject = u"cat Cat concat c.t";

// Regex and whole-word rows expand $& to the matched text, while plain rows insert <$&> as
// written. Whole word skips the cat inside concat unless regex is also on; then regex wins and the
// row equals the regex-only one. Caseless rows also take Cat.
const ModeRow kModeRows[] = {
    {"RegexCaseSensitive", true, false, true, u"<cat> Cat con<cat> c.t"},
    {"RegexCaseless", true, false, false, u"<cat> <Cat> con<cat> c.t"},
    {"RegexWithWholeWord", true, true, true, u"<cat> Cat con<cat> c.t"},
    {"WholeWordCaseSensitive", false, true, true, u"<cat> Cat concat c.t"},
    {"WholeWordCaseless", false, true, false, u"<cat> <Cat> concat c.t"},
    {"PlainCaseSensitive", false, false, true, u"<$&> Cat con<$&> c.t"},
    {"PlainCaseless", false, false, false, u"<$&> <$&> con<$&> c.t"},
};

class ReplaceStrModeTest : public ReplaceStrTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(ReplaceStrModeTest, OptionsChooseTheMode)
{
    const ModeRow& row = GetParam();
    SetBoxes(row.regex, row.wholeWord, row.caseSensitive);
    // Comparing as UTF-8 makes a failure print readable text.
    EXPECT_EQ(ToUtf8(ReplaceStr(context, std::u16string(kSubject), u"cat", u"<$&>")), ToUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceStrModeTest, ::testing::ValuesIn(kModeRows),
                         [](const auto& row) { return std::string(row.param.name); });

// a.c replaces abc only in regex mode, and the second call, made with nothing changed, must still
// use it.
TEST_F(ReplaceStrTest, OptionsChooseTheModeAtEveryCall)
{
    SetBoxes(true, false, true);
    EXPECT_EQ(ReplaceStr(context, u"abc", u"a.c", u"x"), u"x");
    EXPECT_EQ(ReplaceStr(context, u"abc", u"a.c", u"x"), u"x");
}

TEST_F(ReplaceStrTest, CompiledPatternIsKeptWhileNothingChanges)
{
    SetBoxes(true, false, true);
    // The first call compiles and stores a Replacer.
    ReplaceStr(context, u"a", u"a", u"b");
    const Replacer* first = context.cached.get();
    ASSERT_NE(first, nullptr);
    // Only the subject differs, so the stored object is reused.
    ReplaceStr(context, u"aa", u"a", u"b");
    EXPECT_EQ(context.cached.get(), first);

    // A new replacement text makes a new Replacer; the following steps do the same for the search
    // text and the case flag.
    ReplaceStr(context, u"a", u"a", u"c");
    EXPECT_NE(context.cached.get(), first);
    EXPECT_EQ(context.cached->Replacement(), u"c");
    ReplaceStr(context, u"a", u"b", u"c");
    EXPECT_EQ(context.cached->Search(), u"b");
    context.options.caseSensitive = false;
    ReplaceStr(context, u"a", u"b", u"c");
    // All three flags of the stored Replacer follow the context's current options.
    EXPECT_EQ(context.cached->Options(), (MatchOptions{true, false, false}));
}

TEST_F(ReplaceStrTest, ResultKeepsTheReplacementsBreaksAsGiven)
{
    SetBoxes(false, false, true);
    // The replaced CRLF lines end in LF because the replacement has LF, while the untouched two
    // keeps its CRLF.
    EXPECT_EQ(ReplaceStr(context, u"one\r\ntwo\r\none\r\n", u"one\r\n", u"1\n"), u"1\ntwo\r\n1\n");
}

TEST(ReplacementLogLine, OneLineWithTheTextsFlattenedAndTheTimeFirst)
{
    const std::string line = ToUtf8(ReplacementLogLine(u"/docs/report.txt", u"one\r\n", u"1\n"));
    // Search and New as received; each CR and LF becomes a space, the ends are trimmed.
    const std::string tail = " - one   found in \"/docs/report.txt\" and replaced to 1";
    // Guards the substr below against a line shorter than the tail.
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "one line only: " << line;
    EXPECT_GT(line.size(), tail.size()) << "time stamp missing: " << line;
}

TEST(ReplacementLogLine, InnerLineBreaksBecomeSpacesAndAnEmptyPathStaysEmpty)
{
    // The search holds a backslash, r, backslash, n as written, and these stay; only the real CR
    // LF in the new text becomes two spaces.
    EXPECT_NE(ToUtf8(ReplacementLogLine(u"/a.txt", u"x\\r\\ny", u"a\r\nb"))
                  .find(" - x\\r\\ny found in \"/a.txt\" and replaced to a  b"),
              std::string::npos);
    // An empty path still gets its quotes.
    EXPECT_NE(ToUtf8(ReplacementLogLine(u"", u"a", u"b")).find(" - a found in \"\" and replaced to b"),
              std::string::npos);
}

TEST_F(ReplaceStrTest, PlainCaselessModeTakesVariableNamesAsText)
{
    SetBoxes(false, false, false);
    // The dollar is matched as text, and caselessly, so $FileName is found like any other text.
    EXPECT_EQ(ReplaceStr(context, u"$FileName.txt", u"$filename", u"a"), u"a.txt");
}

TEST_F(ReplaceStrTest, InvalidPatternFailsWithTheCompilersReason)
{
    SetBoxes(true, false, true);
    // If no Error is thrown, ADD_FAILURE records it; another exception type would fail the test as
    // uncaught.
    try {
        ReplaceStr(context, u"abc", u"a(b", u"x");
        ADD_FAILURE() << "a(b compiled";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos) << e.what();
    }
}

struct PatternModeRow {
    const char* name;
    bool wholeWord;
};

class ReplaceStrPatternModeTest : public ReplaceStrTest, public ::testing::WithParamInterface<PatternModeRow> {};

TEST_P(ReplaceStrPatternModeTest, DynamicVariableNamesNeverMatchAsPatterns)
{
    // "$file" compiles to an end-of-text assertion followed by letters.
    const bool wholeWord = GetParam().wholeWord;
    // The Regex row turns regex on, the WholeWord row turns whole word on without regex; both are
    // caseless.
    SetBoxes(!wholeWord, wholeWord, false);
    // The subject ends in CR LF, so the dollar can hold just before it, yet the next unit is CR,
    // not f, and the text comes back unchanged.
    EXPECT_EQ(ReplaceStr(context, u"x $file\r\n", u"$file", u"y"), u"x $file\r\n");
}

const PatternModeRow kPatternModeRows[] = {
    {"Regex", false},
    {"WholeWord", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceStrPatternModeTest, ::testing::ValuesIn(kPatternModeRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane

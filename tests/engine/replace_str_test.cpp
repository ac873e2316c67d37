// ReplaceStr: the mode from the run's options, the compiled pattern kept
// between calls, the log line and TextChanged.
#include "engine/replace.h"
#include "text/error.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::TempDir;

class ReplaceStrTest : public ::testing::Test {
protected:
    TempDir dir;
    ReplaceContext context{dir.u16("log.txt")};

    std::string Log() const { return Exists(dir / "log.txt") ? ReadBytes(dir / "log.txt") : std::string(); }
    void SetBoxes(bool regex, bool wholeWord, bool caseSensitive)
    {
        context.options = MatchOptions{regex, wholeWord, caseSensitive};
    }
    void AddCurrentEntry(const std::u16string& path) { context.entryPath = path; }
};

struct ModeRow {
    const char* name;
    bool regex, wholeWord, caseSensitive;
    std::u16string_view expected;  // "cat" replaced by "<$&>" in kSubject
};
constexpr std::u16string_view kSubject = u"cat Cat concat c.t";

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
    EXPECT_EQ(ToUtf8(ReplaceStr(context, std::u16string(kSubject), u"cat", u"<$&>", false)), ToUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceStrModeTest, ::testing::ValuesIn(kModeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReplaceStrTest, OptionsChooseTheModeAtEveryCall)
{
    SetBoxes(true, false, true);
    EXPECT_EQ(ReplaceStr(context, u"abc", u"a.c", u"x", false), u"x");
    EXPECT_EQ(ReplaceStr(context, u"abc", u"a.c", u"x", false), u"x");
}

TEST_F(ReplaceStrTest, CompiledPatternIsKeptWhileNothingChanges)
{
    SetBoxes(true, false, true);
    ReplaceStr(context, u"a", u"a", u"b", false);
    const Replacer* first = context.cached.get();
    ASSERT_NE(first, nullptr);
    ReplaceStr(context, u"aa", u"a", u"b", false);
    EXPECT_EQ(context.cached.get(), first);

    ReplaceStr(context, u"a", u"a", u"c", false);
    EXPECT_NE(context.cached.get(), first);
    EXPECT_EQ(context.cached->Replacement(), u"c");
    ReplaceStr(context, u"a", u"b", u"c", false);
    EXPECT_EQ(context.cached->Search(), u"b");
    context.options.caseSensitive = false;
    ReplaceStr(context, u"a", u"b", u"c", false);
    EXPECT_EQ(context.cached->Options(), (MatchOptions{true, false, false}));
}

TEST_F(ReplaceStrTest, ChangeIsLoggedOnceWithTheFlattenedLine)
{
    AddCurrentEntry(u"/docs/report.txt");
    SetBoxes(false, false, true);
    const std::u16string result = ReplaceStr(context, u"one\r\ntwo\r\none\r\n", u"one\r\n", u"1\n", true);
    EXPECT_EQ(result, u"1\ntwo\r\n1\n");

    const std::string log = Log();
    ASSERT_EQ(log.rfind("\xEF\xBB\xBF", 0), 0u) << log;
    const std::string line = log.substr(3);
    // Search and New as received; each CR and LF becomes a space, the ends are trimmed.
    const std::string tail = " - one   found in \"/docs/report.txt\" and replaced to 1\r\n";
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    EXPECT_EQ(line.find("\r\n"), line.size() - 2) << "one line only: " << line;
    EXPECT_GT(line.size(), tail.size()) << "time stamp missing: " << line;
}

TEST_F(ReplaceStrTest, LogLineKeepsInnerLineBreaksAsSpaces)
{
    AddCurrentEntry(u"/a.txt");
    SetBoxes(true, false, true);
    ReplaceStr(context, u"x\r\ny", u"x\\r\\ny", u"a\r\nb", true);
    const std::string log = Log();
    EXPECT_NE(log.find(" - x\\r\\ny found in \"/a.txt\" and replaced to a  b\r\n"), std::string::npos) << log;
}

TEST_F(ReplaceStrTest, NoCurrentEntryLogsAnEmptyPath)
{
    SetBoxes(false, false, true);
    ReplaceStr(context, u"a", u"a", u"b", true);
    EXPECT_NE(Log().find(" - a found in \"\" and replaced to b\r\n"), std::string::npos) << Log();
}

TEST_F(ReplaceStrTest, WholeWordLogsTheFindTextWithoutBoundaries)
{
    AddCurrentEntry(u"/a.txt");
    SetBoxes(false, true, true);
    ReplaceStr(context, u"a b", u"a", u"c", true);
    EXPECT_NE(Log().find(" - a found in \"/a.txt\" and replaced to c\r\n"), std::string::npos) << Log();
}

TEST_F(ReplaceStrTest, UnchangedResultLogsNothing)
{
    AddCurrentEntry(u"/a.txt");
    SetBoxes(true, false, true);
    EXPECT_EQ(ReplaceStr(context, u"abc", u"z", u"y", true), u"abc");
    // Every match replaced by itself.
    EXPECT_EQ(ReplaceStr(context, u"abc", u"(b)", u"$1", true), u"abc");
    EXPECT_FALSE(Exists(dir / "log.txt"));
}

TEST_F(ReplaceStrTest, WithoutLoggingNothingIsWritten)
{
    SetBoxes(false, false, false);
    EXPECT_EQ(ReplaceStr(context, u"$FileName.txt", u"$filename", u"a", false), u"a.txt");
    EXPECT_FALSE(Exists(dir / "log.txt"));
}

TEST_F(ReplaceStrTest, EachChangedCallAppendsOneLine)
{
    AddCurrentEntry(u"/a.txt");
    SetBoxes(false, false, true);
    ReplaceStr(context, u"aaa", u"a", u"b", true);
    ReplaceStr(context, u"aaa", u"a", u"b", true);
    const std::string log = Log();
    std::size_t lines = 0;
    for (std::size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
}

TEST_F(ReplaceStrTest, LogFailurePropagates)
{
    ReplaceContext broken{dir.u16("missing-folder/log.txt")};
    SetBoxes(false, false, true);
    EXPECT_THROW(ReplaceStr(broken, u"a", u"a", u"b", true), Error);
}

TEST_F(ReplaceStrTest, InvalidPatternFailsWithoutLogging)
{
    SetBoxes(true, false, true);
    try {
        ReplaceStr(context, u"abc", u"a(b", u"x", true);
        ADD_FAILURE() << "a(b compiled";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Exists(dir / "log.txt"));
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
    SetBoxes(!wholeWord, wholeWord, false);
    EXPECT_EQ(ReplaceStr(context, u"x $file\r\n", u"$file", u"y", false), u"x $file\r\n");
}

const PatternModeRow kPatternModeRows[] = {
    {"Regex", false},
    {"WholeWord", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceStrPatternModeTest, ::testing::ValuesIn(kPatternModeRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane

// Dynamic variables in the Find and Replace texts.
#include "engine/dynvars.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

using testing::Exists;
using testing::TempDir;

// Each test gets a fresh fixture, with a new temporary directory and a default ReplaceContext;
// tests change `context.options` before calling Expand to switch on case sensitivity, regular
// expressions or whole-word matching.
class DynamicVariables : public ::testing::Test {
protected:
    TempDir dir;
    ReplaceContext context;

    // Passes the fixture's own context, so option changes a test makes beforehand take effect. The
    // default Windows rules split at backslashes, which the `C:\` paths in most tests need.
    std::u16string Expand(const std::u16string& text, const std::u16string& path,
                          const PathRules& rules = kWindowsPathRules)
    {
        return ExpandDynamicVariables(context, text, path, rules);
    }
};

TEST_F(DynamicVariables, HintListsTheNamesOneALine)
{
    // The names are separated by a lone CR, with no LF, and no separator follows the last one.
    EXPECT_EQ(DynamicVariablesHint(), u"$fullfilename\r$filedir\r$fileext\r$filename\r$file");
}

struct PartRow {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

class DynamicVariablePartTest : public DynamicVariables, public ::testing::WithParamInterface<PartRow> {};

TEST_P(DynamicVariablePartTest, EachVariableHasItsPart)
{
    const PartRow& row = GetParam();
    // The file name has two dots, so the rows show the split at the last dot: $fileext gives "txt"
    // and $file keeps "report.final".
    EXPECT_EQ(Expand(row.text, u"C:\\docs\\report.final.txt"), row.expected);
}

const PartRow kPartRows[] = {
    {"FullFileName", u"$fullfilename", u"C:\\docs\\report.final.txt"},
    {"FileDir", u"$filedir", u"C:\\docs"},
    {"FileExt", u"$fileext", u"txt"},
    {"FileName", u"$filename", u"report.final.txt"},
    {"File", u"$file", u"report.final"},
    {"AllInOneText", u"[$file|$filename|$fileext|$filedir|$fullfilename]",
     u"[report.final|report.final.txt|txt|C:\\docs|C:\\docs\\report.final.txt]"},
    {"NoVariables", u"no variables here", u"no variables here"},
    {"LoneDollar", u"$", u"$"},
    {"Empty", u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Rows, DynamicVariablePartTest, ::testing::ValuesIn(kPartRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DynamicVariables, FindAndReplaceTextsOfTheExample)
{
    EXPECT_EQ(Expand(u"$filename", u"C:\\docs\\a.txt"), u"a.txt");
    EXPECT_EQ(Expand(u"$filedir\\$file.bak", u"C:\\docs\\a.txt"), u"C:\\docs\\a.bak");
}

TEST_F(DynamicVariables, NameFollowedByMoreLettersIsStillFound)
{
    // No word-boundary check is made after a name, so the trailing letters stay as text:
    // "$filenames" becomes "a.txt" + "s" and "$filex" becomes "a" + "x". In the first case
    // $filename is taken before the shorter $file.
    EXPECT_EQ(Expand(u"$filenames", u"C:\\docs\\a.txt"), u"a.txts");
    EXPECT_EQ(Expand(u"$filex", u"C:\\docs\\a.txt"), u"ax");
}

TEST_F(DynamicVariables, ValueHoldingALaterNameIsExpandedAgain)
{
    // $fullfilename goes first, so the "$file" inside its value meets the last step.
    EXPECT_EQ(Expand(u"$fullfilename", u"/tmp/$file/x.txt", kPosixPathRules), u"/tmp/x/x.txt");
}

TEST_F(DynamicVariables, NamesAreCaselessUnlessCaseSensitive)
{
    // Caseless matching expands any capitalisation of a name. Case-sensitive matching expands only
    // the all-lowercase spelling, so "$FileName" and "$FILE" survive as literal text.
    context.options.caseSensitive = false;
    EXPECT_EQ(Expand(u"$FileName $FILE $FILEEXT", u"C:\\a.txt"), u"a.txt a txt");
    context.options.caseSensitive = true;
    EXPECT_EQ(Expand(u"$FileName $FILE $fileext", u"C:\\a.txt"), u"$FileName $FILE txt");
}

struct ModeRow {
    const char* name;
    bool regex, wholeWord;
};

class DynamicVariableModeTest : public DynamicVariables, public ::testing::WithParamInterface<ModeRow> {};

// In regular-expression or whole-word mode both texts pass through unchanged, even though the path
// would give every variable a value.
TEST_P(DynamicVariableModeTest, RegularExpressionAndWholeWordModesLeaveThemAlone)
{
    const ModeRow& mode = GetParam();
    context.options.useRegex = mode.regex;
    context.options.wholeWord = mode.wholeWord;
    EXPECT_EQ(Expand(u"$filedir\\$file.bak", u"C:\\docs\\a.txt"), u"$filedir\\$file.bak");
}

const ModeRow kModeRows[] = {
    {"Regex", true, false},
    {"WholeWord", false, true},
    {"RegexAndWholeWord", true, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, DynamicVariableModeTest, ::testing::ValuesIn(kModeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DynamicVariables, FileWithoutExtensionAndNameEndingInADot)
{
    // With no dot the extension is empty and $file is the whole name. With a trailing dot the
    // extension is also empty, but $file keeps the dot ("file.").
    EXPECT_EQ(Expand(u"[$fileext][$file]", u"C:\\docs\\README"), u"[][README]");
    EXPECT_EQ(Expand(u"[$fileext][$file]", u"C:\\docs\\file."), u"[][file.]");
}

TEST_F(DynamicVariables, NativeRulesByDefaultAndNothingLogged)
{
    // Called without a rules argument, the path is split at "/" here. The test also checks that
    // expanding writes no log.txt into the fixture directory.
    EXPECT_EQ(ExpandDynamicVariables(context, u"$filedir|$file", u"/docs/a.txt"), u"/docs|a");
    EXPECT_FALSE(Exists(dir / "log.txt"));
}

}  // namespace
}  // namespace sorvane

// Dynamic variables in the Find and Replace texts.
#include "engine/dynvars.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using testing::Exists;
using testing::TempDir;

class DynamicVariables : public ::testing::Test {
protected:
    TempDir dir;
    ReplaceContext context{dir.u16("log.txt")};

    std::u16string Expand(const std::u16string& text, const std::u16string& path,
                          const PathRules& rules = kWindowsPathRules)
    {
        return ExpandDynamicVariables(context, text, path, rules);
    }
};

TEST_F(DynamicVariables, HintListsTheNamesOneALine)
{
    EXPECT_EQ(DynamicVariablesHint(), u"$fullfilename\r$filedir\r$fileext\r$filename\r$file");
}

TEST_F(DynamicVariables, EachVariableHasItsPart)
{
    const struct {
        std::u16string text;
        std::u16string expected;
    } rows[] = {
        {u"$fullfilename", u"C:\\docs\\report.final.txt"},
        {u"$filedir", u"C:\\docs"},
        {u"$fileext", u"txt"},
        {u"$filename", u"report.final.txt"},
        {u"$file", u"report.final"},
        {u"[$file|$filename|$fileext|$filedir|$fullfilename]",
         u"[report.final|report.final.txt|txt|C:\\docs|C:\\docs\\report.final.txt]"},
        {u"no variables here", u"no variables here"},
        {u"$", u"$"},
        {u"", u""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Expand(row.text, u"C:\\docs\\report.final.txt"), row.expected);
}

TEST_F(DynamicVariables, FindAndReplaceTextsOfTheExample)
{
    EXPECT_EQ(Expand(u"$filename", u"C:\\docs\\a.txt"), u"a.txt");
    EXPECT_EQ(Expand(u"$filedir\\$file.bak", u"C:\\docs\\a.txt"), u"C:\\docs\\a.bak");
}

TEST_F(DynamicVariables, NameFollowedByMoreLettersIsStillFound)
{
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
    context.options.caseSensitive = false;
    EXPECT_EQ(Expand(u"$FileName $FILE $FILEEXT", u"C:\\a.txt"), u"a.txt a txt");
    context.options.caseSensitive = true;
    EXPECT_EQ(Expand(u"$FileName $FILE $fileext", u"C:\\a.txt"), u"$FileName $FILE txt");
}

TEST_F(DynamicVariables, RegularExpressionAndWholeWordModesLeaveThemAlone)
{
    const struct {
        bool regex, wholeWord;
    } modes[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& mode : modes) {
        context.options.useRegex = mode.regex;
        context.options.wholeWord = mode.wholeWord;
        EXPECT_EQ(Expand(u"$filedir\\$file.bak", u"C:\\docs\\a.txt"), u"$filedir\\$file.bak")
            << mode.regex << mode.wholeWord;
    }
}

TEST_F(DynamicVariables, FileWithoutExtensionAndNameEndingInADot)
{
    EXPECT_EQ(Expand(u"[$fileext][$file]", u"C:\\docs\\README"), u"[][README]");
    EXPECT_EQ(Expand(u"[$fileext][$file]", u"C:\\docs\\file."), u"[][file.]");
}

TEST_F(DynamicVariables, NativeRulesByDefaultAndNothingLogged)
{
    EXPECT_EQ(ExpandDynamicVariables(context, u"$filedir|$file", u"/docs/a.txt"), u"/docs|a");
    EXPECT_FALSE(context.textChanged);
    EXPECT_FALSE(Exists(dir / "log.txt"));
}

}  // namespace
}  // namespace sorvane

// Parts of a path under the Windows and the POSIX separator rules.
#include "text/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

// One path and its four expected parts. The same row type serves both rule sets.
struct PartsRow {
    const char* name;
    std::u16string path;
    std::u16string dir;         // $filedir
    std::u16string fileName;    // $filename
    std::u16string withoutExt;  // $file
    std::u16string ext;         // $fileext
};

// Checks all four parts of one row under the given rules, so each row is a single case for every
// part function.
void CheckParts(const PartsRow& row, const PathRules& rules)
{
    EXPECT_EQ(FileDirOf(row.path, rules), row.dir);
    EXPECT_EQ(FileNameOf(row.path, rules), row.fileName);
    EXPECT_EQ(FileNameWithoutExt(row.path, rules), row.withoutExt);
    EXPECT_EQ(ExtWithoutDot(row.path, rules), row.ext);
}

class WindowsPathPartsTest : public ::testing::TestWithParam<PartsRow> {};

TEST_P(WindowsPathPartsTest, WindowsRules)
{
    CheckParts(GetParam(), kWindowsPathRules);
}

// Under Windows rules both slashes separate, and a drive letter's colon ends the folder. A root
// keeps its separator as the folder ("C:\" and "\"), while other folders lose the trailing one. A
// leading dot starts an extension rather than a stem. Blanks right after the last dot are dropped
// from the extension, but trailing ones are kept.
const PartsRow kWindowsRows[] = {
    {"FileInAFolder", u"C:\\docs\\report.final.txt", u"C:\\docs", u"report.final.txt", u"report.final", u"txt"},
    {"FileInTheDriveRoot", u"C:\\x.txt", u"C:\\", u"x.txt", u"x", u"txt"},
    {"DriveRelative", u"C:x.txt", u"C:", u"x.txt", u"x", u"txt"},
    {"OnlyAnExtension", u".gitignore", u"", u".gitignore", u"", u"gitignore"},
    {"TwoExtensions", u"archive.tar.gz", u"", u"archive.tar.gz", u"archive.tar", u"gz"},
    {"EndingInADot", u"file.", u"", u"file.", u"file.", u""},
    {"NoExtension", u"README", u"", u"README", u"README", u""},
    {"Empty", u"", u"", u"", u"", u""},
    {"TwoDotsEndingInADot", u"a.b.", u"", u"a.b.", u"a", u""},
    {"FolderWithTrailingSeparator", u"C:\\docs\\", u"C:\\docs", u"", u"", u""},
    {"RootWithoutDrive", u"\\x.txt", u"\\", u"x.txt", u"x", u"txt"},
    {"NetworkShare", u"\\\\server\\share\\a.txt", u"\\\\server\\share", u"a.txt", u"a", u"txt"},
    {"DoubledSeparator", u"C:\\\\a.txt", u"C:\\\\", u"a.txt", u"a", u"txt"},
    {"DotInTheFolder", u"C:\\dir.v2\\README", u"C:\\dir.v2", u"README", u"README", u""},
    {"ForwardSlashes", u"C:/docs/a.txt", u"C:/docs", u"a.txt", u"a", u"txt"},
    {"SpaceAfterTheDot", u"C:\\a. txt", u"C:\\", u"a. txt", u"a", u"txt"},
    {"TabAfterTheDotAndTrailingSpace", u"C:\\a.\ttxt ", u"C:\\", u"a.\ttxt ", u"a", u"txt "},
};

INSTANTIATE_TEST_SUITE_P(Rows, WindowsPathPartsTest, ::testing::ValuesIn(kWindowsRows),
                         [](const auto& row) { return std::string(row.param.name); });

class PosixPathPartsTest : public ::testing::TestWithParam<PartsRow> {};

TEST_P(PosixPathPartsTest, PosixRules)
{
    CheckParts(GetParam(), kPosixPathRules);
}

// Under POSIX rules only the forward slash separates. The root "/" and a doubled root "//" stay
// whole as the folder, and a dot inside a folder name never counts as the file's extension.
const PartsRow kPosixRows[] = {
    {"FileInAFolder", u"/docs/report.final.txt", u"/docs", u"report.final.txt", u"report.final", u"txt"},
    {"FileInTheRoot", u"/x.txt", u"/", u"x.txt", u"x", u"txt"},
    {"NoFolder", u"x.txt", u"", u"x.txt", u"x", u"txt"},
    {"OnlyAnExtension", u".gitignore", u"", u".gitignore", u"", u"gitignore"},
    {"OnlyAnExtensionInAFolder", u"/home/u/.gitignore", u"/home/u", u".gitignore", u"", u"gitignore"},
    {"TwoExtensions", u"archive.tar.gz", u"", u"archive.tar.gz", u"archive.tar", u"gz"},
    {"EndingInADot", u"file.", u"", u"file.", u"file.", u""},
    {"NoExtension", u"README", u"", u"README", u"README", u""},
    {"Empty", u"", u"", u"", u"", u""},
    {"FolderWithTrailingSeparator", u"/docs/", u"/docs", u"", u"", u""},
    {"DoubledRoot", u"//x.txt", u"//", u"x.txt", u"x", u"txt"},
    {"DotInTheFolder", u"/dir.v2/README", u"/dir.v2", u"README", u"README", u""},
    // Neither the colon nor the backslash means anything here.
    {"ColonIsNoDrive", u"C:x.txt", u"", u"C:x.txt", u"C:x", u"txt"},
    {"BackslashIsNoSeparator", u"dir\\file.txt", u"", u"dir\\file.txt", u"dir\\file", u"txt"},
    {"ColonInAFolder", u"/a:/b.txt", u"/a:", u"b.txt", u"b", u"txt"},
};

INSTANTIATE_TEST_SUITE_P(Rows, PosixPathPartsTest, ::testing::ValuesIn(kPosixRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The native rules are checked through their two flags: neither the backslash nor the drive colon
// applies here.
TEST(PathParts, NativeRulesArePosix)
{
    EXPECT_FALSE(NativePathRules().backslashSeparates);
    EXPECT_FALSE(NativePathRules().driveColon);
}

struct SplitRow {
    const char* name;
    std::u16string path;
    // rules is a pointer so that a row can choose either rule set. It points at the two global
    // rule objects, which outlive the table.
    const PathRules* rules;
    PathSplit split;
};

class SplitForNumberingTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitForNumberingTest, FolderStemAndLastExtension)
{
    const SplitRow& row = GetParam();
    // Unlike the part functions, the split keeps the folder's trailing separator and the
    // extension's dot.
    const PathSplit split = SplitForNumbering(row.path, *row.rules);
    EXPECT_EQ(split.folder, row.split.folder);
    EXPECT_EQ(split.stem, row.split.stem);
    EXPECT_EQ(split.extension, row.split.extension);
    // Concatenating the three parts must give back the exact path for every row, so the split
    // never loses or adds a character.
    EXPECT_EQ(split.folder + split.stem + split.extension, row.path);
}

// Only the last dot splits off an extension, so "report.txt.bak" keeps ".txt" in the stem. A name
// that is only an extension, such as ".bak", has an empty stem, and a final dot alone is the
// extension ".". Under POSIX rules "C:\x" is all stem.
const SplitRow kSplitRows[] = {
    {"LastExtensionOnly", u"/docs/report.txt.bak", &kPosixPathRules, {u"/docs/", u"report.txt", u".bak"}},
    {"TwoDotsInTheName", u"/docs/report.final.txt", &kPosixPathRules, {u"/docs/", u"report.final", u".txt"}},
    {"DotInTheFolderOnly", u"/a.d/README", &kPosixPathRules, {u"/a.d/", u"README", u""}},
    {"NoFolderNoExtension", u"README", &kPosixPathRules, {u"", u"README", u""}},
    {"OnlyAnExtension", u".bak", &kPosixPathRules, {u"", u"", u".bak"}},
    {"EndingInADot", u"/x/file.", &kPosixPathRules, {u"/x/", u"file", u"."}},
    {"WindowsFolder", u"C:\\docs\\a.txt.bak", &kWindowsPathRules, {u"C:\\docs\\", u"a.txt", u".bak"}},
    {"WindowsDriveRelative", u"C:x.bak", &kWindowsPathRules, {u"C:", u"x", u".bak"}},
    {"BackslashUnderPosix", u"C:\\x.bak", &kPosixPathRules, {u"", u"C:\\x", u".bak"}},
};

// Rows are named after their name field, which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Rows, SplitForNumberingTest, ::testing::ValuesIn(kSplitRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane

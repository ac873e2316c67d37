// Parts of a path under the Windows and the POSIX separator rules.
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// One path with the four parts expected from FileDirOf, FileNameOf, FileNameWithoutExt and
// ExtWithoutDot; an empty string means the part is expected to come out empty.
struct PartsRow {
    std::u16string path;
    std::u16string dir;         // $filedir
    std::u16string name;        // $filename
    std::u16string withoutExt;  // $file
    std::u16string ext;         // $fileext
};

// Takes the array by reference so that N is deduced from the table, and each test can pass its
// rows without a count.
template <size_t N>
void CheckParts(const PartsRow (&rows)[N], const PathRules& rules)
{
    // Every row is checked against all four functions under the same rules, and each failure is
    // labelled with the path.
    for (const PartsRow& row : rows) {
        const std::string label(row.path.begin(), row.path.end());  // ASCII paths only
        // EXPECT_EQ does not stop the loop, so one row can report several wrong parts and later
        // rows still run.
        EXPECT_EQ(FileDirOf(row.path, rules), row.dir) << label;
        EXPECT_EQ(FileNameOf(row.path, rules), row.name) << label;
        EXPECT_EQ(FileNameWithoutExt(row.path, rules), row.withoutExt) << label;
        EXPECT_EQ(ExtWithoutDot(row.path, rules), row.ext) << label;
    }
}

TEST(PathParts, WindowsRules)
{
    // Only the last dot of the name counts, so a dot in a directory such as dir.v2 never does.
    // .gitignore has an empty stem and the extension gitignore. file. keeps its dot in the stem,
    // but a.b. gives the stem a. In the last two rows whitespace right after the dot is left out
    // of the extension, while a trailing space stays in it.
    const PartsRow rows[] = {
        {u"C:\\docs\\report.final.txt", u"C:\\docs", u"report.final.txt", u"report.final", u"txt"},
        {u"C:\\x.txt", u"C:\\", u"x.txt", u"x", u"txt"},
        {u"C:x.txt", u"C:", u"x.txt", u"x", u"txt"},
        {u".gitignore", u"", u".gitignore", u"", u"gitignore"},
        {u"archive.tar.gz", u"", u"archive.tar.gz", u"archive.tar", u"gz"},
        {u"file.", u"", u"file.", u"file.", u""},
        {u"README", u"", u"README", u"README", u""},
        {u"", u"", u"", u"", u""},
        {u"a.b.", u"", u"a.b.", u"a", u""},
        {u"C:\\docs\\", u"C:\\docs", u"", u"", u""},
        {u"\\x.txt", u"\\", u"x.txt", u"x", u"txt"},
        {u"\\\\server\\share\\a.txt", u"\\\\server\\share", u"a.txt", u"a", u"txt"},
        {u"C:\\\\a.txt", u"C:\\\\", u"a.txt", u"a", u"txt"},
        {u"C:\\dir.v2\\README", u"C:\\dir.v2", u"README", u"README", u""},
        {u"C:/docs/a.txt", u"C:/docs", u"a.txt", u"a", u"txt"},
        {u"C:\\a. txt", u"C:\\", u"a. txt", u"a", u"txt"},
        {u"C:\\a.\ttxt ", u"C:\\", u"a.\ttxt ", u"a", u"txt "},
    };
    // The rules are passed in explicitly, so these rows do not depend on NativePathRules.
    CheckParts(rows, kWindowsPathRules);
}

// Only the slash separates here, and repeated leading slashes stay together as the directory:
// //x.txt gives //.
TEST(PathParts, PosixRules)
{
    const PartsRow rows[] = {
        {u"/docs/report.final.txt", u"/docs", u"report.final.txt", u"report.final", u"txt"},
        {u"/x.txt", u"/", u"x.txt", u"x", u"txt"},
        {u"x.txt", u"", u"x.txt", u"x", u"txt"},
        {u".gitignore", u"", u".gitignore", u"", u"gitignore"},
        {u"/home/u/.gitignore", u"/home/u", u".gitignore", u"", u"gitignore"},
        {u"archive.tar.gz", u"", u"archive.tar.gz", u"archive.tar", u"gz"},
        {u"file.", u"", u"file.", u"file.", u""},
        {u"README", u"", u"README", u"README", u""},
        {u"", u"", u"", u"", u""},
        {u"/docs/", u"/docs", u"", u"", u""},
        {u"//x.txt", u"//", u"x.txt", u"x", u"txt"},
        {u"/dir.v2/README", u"/dir.v2", u"README", u"README", u""},
        // Neither the colon nor the backslash means anything here.
        {u"C:x.txt", u"", u"C:x.txt", u"C:x", u"txt"},
        {u"dir\\file.txt", u"", u"dir\\file.txt", u"dir\\file", u"txt"},
        {u"/a:/b.txt", u"/a:", u"b.txt", u"b", u"txt"},
    };
    CheckParts(rows, kPosixPathRules);
}

// NativePathRules reports neither backslash separation nor a drive colon, so native paths split as
// in the POSIX rows.
TEST(PathParts, NativeRulesArePosix)
{
    EXPECT_FALSE(NativePathRules().backslashSeparates);
    EXPECT_FALSE(NativePathRules().driveColon);
}

// The folder keeps its trailing separator and the extension keeps its dot, so the three pieces
// always join back into the input. Only the last dot counts (report.txt.bak gives the stem
// report.txt), .bak is all extension with an empty stem, and file. splits into file and a lone
// dot.
TEST(SplitForNumbering, FolderStemAndLastExtension)
{
    // rules is a reference member bound to the static rule objects, which outlive the array.
    const struct {
        std::u16string path;
        const PathRules& rules;
        PathSplit split;
    } rows[] = {
        {u"/docs/report.txt.bak", kPosixPathRules, {u"/docs/", u"report.txt", u".bak"}},
        {u"/docs/report.final.txt", kPosixPathRules, {u"/docs/", u"report.final", u".txt"}},
        {u"/a.d/README", kPosixPathRules, {u"/a.d/", u"README", u""}},
        {u"README", kPosixPathRules, {u"", u"README", u""}},
        {u".bak", kPosixPathRules, {u"", u"", u".bak"}},
        {u"/x/file.", kPosixPathRules, {u"/x/", u"file", u"."}},
        {u"C:\\docs\\a.txt.bak", kWindowsPathRules, {u"C:\\docs\\", u"a.txt", u".bak"}},
        {u"C:x.bak", kWindowsPathRules, {u"C:", u"x", u".bak"}},
        {u"C:\\x.bak", kPosixPathRules, {u"", u"C:\\x", u".bak"}},
    };
    for (const auto& row : rows) {
        const std::string label(row.path.begin(), row.path.end());
        const PathSplit split = SplitForNumbering(row.path, row.rules);
        EXPECT_EQ(split.folder, row.split.folder) << label;
        EXPECT_EQ(split.stem, row.split.stem) << label;
        EXPECT_EQ(split.extension, row.split.extension) << label;
        // The split must lose nothing; for example "/x/" + "file" + "." rebuilds "/x/file.".
        EXPECT_EQ(split.folder + split.stem + split.extension, row.path) << label;
    }
}

}  // namespace
}  // namespace sorvane

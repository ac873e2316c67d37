// --dry-run against a real run: the patch it prints, applied by GNU patch
// and by git, must give exactly the bytes the real run writes, and the
// preview itself must leave every file, the log and the folder as they were.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace sorvane {
namespace {

using testing::CliFixture;
using testing::Launch;
using testing::ReadBytes;
using testing::RunProgram;
using testing::RunResult;

// One preview case: the file's starting bytes, the find and replace strings, extra environment
// entries given to both the preview and the real run, and binaryAs, which names the encoding the
// preview must report when it prints no patch for the file.
struct PreviewRow {
    const char* name;
    std::string bytes;
    std::string find;
    std::string replace;
    // Entries such as SORVANE_ANSI_CODEPAGE=windows-1252 reach the preview and the real run alike,
    // so both read the bytes the same way.
    std::vector<std::string> env;
    std::string binaryAs;  // empty: a patch can carry the file; otherwise its encoding's name
};

// Builds UTF-16 LE bytes from ASCII: the FF FE byte-order mark, then each character followed by a
// zero byte, so "ab" becomes FF FE 'a' 00 'b' 00. Characters above ASCII would not be encoded
// correctly.
std::string Utf16LE(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    // The brace form builds a two-character string, so the zero byte is kept; building from a C
    // string would stop at it.
    for (const char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

// Numbered lines, each ending in "\n": Lines(3, "row ") gives "row 1\nrow 2\nrow 3\n"; a count of
// zero or less gives an empty string.
std::string Lines(int count, const std::string& prefix)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += prefix + std::to_string(i) + "\n";
    return text;
}

const PreviewRow kPreviewRows[] = {
    {"Utf8WithoutMark", "first colour\nsecond line\nthird colour\n", "colour", "color", {}, ""},
    {"Utf8WithMark", "\xEF\xBB\xBF" "colour first\r\nsecond\r\n", "colour", "c\xC3\xB6lor", {}, ""},
    {"Windows1252", "caf\xE9 colour\r\nna\xEFve\r\n", "colour", "c\xC3\xB4lor", {"SORVANE_ANSI_CODEPAGE=windows-1252"},
     ""},
    {"Latin1BytesInUtf8Locale", "caf\xE9 colour\nend\n", "colour", "color", {}, ""},
    {"NoFinalLineBreak", "one\ntwo colour", "colour", "color", {}, ""},
    {"FindSpansALineBreak", "end of line\nnext colour\nlast\n", "line\nnext", "line, next", {}, ""},
    {"ChangesFarApart", Lines(40, "row ") + "colour\n" + Lines(40, "mid ") + "colour\n" + Lines(5, "end "), "colour",
     "color", {}, ""},
    {"CrOnly", "a colour\rb\rc colour\r", "colour", "color", {}, ""},
    {"Utf16LE", Utf16LE("a colour\r\nb\r\n"), "colour", "color", {}, "UTF-16 LE"},
};

// The parameter pairs a row with whether --keep-line-endings is passed.
class Preview : public CliFixture, public ::testing::WithParamInterface<std::tuple<PreviewRow, bool>> {};

TEST_P(Preview, PatchGivesTheBytesOfARealRunAndChangesNothing)
{
    const auto& [row, keep] = GetParam();
    const std::string original = row.bytes;
    WriteWork("f.txt", original);
    WriteWork("list.txt", "f.txt\n");
    std::vector<std::string> options{"--find", row.find, "--replace", row.replace};
    if (keep)
        options.push_back("--keep-line-endings");

    std::vector<std::string> previewArgs = options;
    // The preview also gets --backup, so the folder check below shows that a preview makes no
    // backup even when one is asked for.
    previewArgs.insert(previewArgs.end(), {"--dry-run", "--backup", "list.txt", "-execute"});
    const RunResult preview = Run(Launch(previewArgs).Env(row.env));
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    // In a preview the counts go to standard error, because standard output holds only the patch.
    EXPECT_EQ(preview.err, "Files searched: 1\nFiles found & replaced: 1\n");
    EXPECT_EQ(ReadBytes(Work("f.txt")), original) << "a preview writes nothing";
    EXPECT_EQ(Log(), "") << "a preview logs nothing";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "work"))
        names.insert(entry.path().filename().string());
    // The folder must hold exactly the two files written above. Any backup or temporary file left
    // by the preview would add a name.
    EXPECT_EQ(names, (std::set<std::string>{"f.txt", "list.txt"})) << "no backup, no temporary file";

    // The real run works on its own copy in "real", so that "work" keeps the original bytes the
    // patch is applied to.
    const std::string real = dir.MakeFolder("real");
    dir.Write("real/f.txt", original);
    dir.Write("real/list.txt", "f.txt\n");
    std::vector<std::string> realArgs = options;
    realArgs.insert(realArgs.end(), {"list.txt", "-execute"});
    const RunResult run = Run(Launch(realArgs).In(real).Env(row.env));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string expected = ReadBytes(real + "/f.txt");
    // Each row must really change the file. Otherwise an empty patch would pass every check below.
    ASSERT_NE(expected, original);

    // A file reported as binary gets one "would change" line naming its encoding and no patch, so
    // nothing is left to apply.
    if (!row.binaryAs.empty()) {
        EXPECT_EQ(preview.out, "f.txt: would change (binary: " + row.binaryAs + ")\n");
        return;
    }
    // rfind at position 0 tests for a prefix: the output must begin with a unified header naming
    // f.txt on both sides, which -p0 then finds in the folder.
    ASSERT_EQ(preview.out.rfind("--- f.txt\n+++ f.txt\n@@ ", 0), 0u) << preview.out;
    const std::string patchFile = dir.Write("change.patch", preview.out);
    // GNU patch runs in "work", which still holds the original. --batch keeps it from asking
    // questions.
    const RunResult patched =
        RunProgram("/usr/bin/patch", {"-d", dir / "work", "-p0", "--batch", "--silent", "-i", patchFile});
    ASSERT_EQ(patched.exitCode, 0) << patched.out << patched.err;
    // The patched bytes must equal what the real run wrote, line endings included.
    EXPECT_EQ(ReadBytes(Work("f.txt")), expected) << preview.out;

    // git applies the same patch in a fresh folder holding the original, because "work" has
    // already been patched.
    const std::string viaGit = dir.MakeFolder("git");
    dir.Write("git/f.txt", original);
    // Neither the user's settings nor a repository around the folder may change what git does.
    const RunResult applied = RunProgram("/usr/bin/git", {"-C", viaGit, "apply", "-p0", patchFile},
                                         {"GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null",
                                          "GIT_CEILING_DIRECTORIES=" + dir.path()});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_EQ(ReadBytes(viaGit + "/f.txt"), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Preview, ::testing::Combine(::testing::ValuesIn(kPreviewRows), ::testing::Bool()),
                         [](const auto& row) {
                             // Test names such as "CrOnly" and "CrOnlyKeepingLineEndings".
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "KeepingLineEndings" : "");
                         });

using PreviewList = CliFixture;

// Every file of a list in its order, each with its own header; unchanged and
// failing files have none, and the failure still sets the exit status.
TEST_F(PreviewList, EveryChangedFileGetsItsOwnPatchInListOrder)
{
    WriteWork("b.txt", "colour b\n");
    WriteWork("same.txt", "nothing here\n");
    WriteWork("my docs/a file.txt", "colour a\n");
    // The list mixes a changing file, a file without a match, a missing file, and a path with a
    // space.
    WriteWork("list.txt", "b.txt\nsame.txt\nmissing.txt\nmy docs/a file.txt\n");
    const RunResult preview = Run({"--dry-run", "--find", "colour", "--replace", "color", "list.txt", "-execute"});
    // The missing file makes the exit status 1, even though two files change.
    EXPECT_EQ(preview.exitCode, 1);
    // The removed lines end in "\n" and the added ones in "\r\n": without --keep-line-endings the
    // run writes CRLF. The path with a space is quoted in the header.
    EXPECT_EQ(preview.out,
              "--- b.txt\n+++ b.txt\n@@ -1 +1 @@\n-colour b\n+color b\r\n"
              "--- \"my docs/a file.txt\"\n+++ \"my docs/a file.txt\"\n@@ -1 +1 @@\n-colour a\n+color a\r\n");
    // "Files searched: 4" counts the missing and the unchanged entries too.
    EXPECT_EQ(preview.err, "Cannot open file: missing.txt!\n  No such file or directory\n"
                           "Files searched: 4\nFiles found & replaced: 2\n");

    const std::string patchFile = dir.Write("change.patch", preview.out);
    const RunResult patched =
        RunProgram("/usr/bin/patch", {"-d", dir / "work", "-p0", "--batch", "--silent", "-i", patchFile});
    ASSERT_EQ(patched.exitCode, 0) << patched.out << patched.err;
    EXPECT_EQ(ReadBytes(Work("b.txt")), "color b\r\n");
    EXPECT_EQ(ReadBytes(Work("my docs/a file.txt")), "color a\r\n");
}

// A file the list reaches twice (by two names) is changed twice by a run;
// its second patch starts from what the first leaves.
TEST_F(PreviewList, AFileListedTwiceIsPreviewedFromWhatTheFirstEntryLeaves)
{
    // "work" is previewed and "real" is really run, each with the same file and a list that names
    // it twice ("./d.txt" is the same file).
    for (const std::string folder : {"work", "real"}) {
        dir.Write(folder + "/d.txt", "x\n");
        dir.Write(folder + "/list.txt", "d.txt\n./d.txt\n");
    }
    const std::vector<std::string> args{"--find", "x", "--replace", "xx", "list.txt", "-execute"};
    std::vector<std::string> previewArgs{"--dry-run"};
    previewArgs.insert(previewArgs.end(), args.begin(), args.end());
    const RunResult preview = Run(previewArgs);
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    ASSERT_EQ(Run(Launch(args).In(dir / "real")).exitCode, 0);
    // The real run first turns "x\n" into "xx\r\n", and then the second entry turns that into
    // "xxxx\r\n".
    EXPECT_EQ(ReadBytes(dir / "real/d.txt"), "xxxx\r\n");

    const std::string patchFile = dir.Write("change.patch", preview.out);
    const RunResult patched =
        RunProgram("/usr/bin/patch", {"-d", dir / "work", "-p0", "--batch", "--silent", "-i", patchFile});
    ASSERT_EQ(patched.exitCode, 0) << patched.out << patched.err;
    // Applied in order, the preview's two patches must give the same result, so the second patch
    // has to be built from "xx\r\n", not from "x\n".
    EXPECT_EQ(ReadBytes(Work("d.txt")), "xxxx\r\n") << preview.out;
}

}  // namespace
}  // namespace sorvane

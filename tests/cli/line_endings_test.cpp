// --keep-line-endings: a changed file keeps every byte that no match touched
// (each line break of whatever kind, a missing last one, NUL bytes, bytes
// that are no text); a break the replacement brings is the file's own kind.
// A preview shows exactly what a run writes.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using testing::CliFixture;
using testing::ReadBytes;
using testing::RunResult;

// One table row: the file's bytes before the run, the find and replace texts, whether
// --keep-line-endings is passed, and the exact bytes expected after an -execute run. Both
// parameterised tests below read every row.
struct LineEndingRow {
    const char* name;
    std::string before;
    std::string find;
    std::string replace;
    // False only in the last row, which shows the default: every break becomes CR LF and a missing
    // last break is added.
    bool keep;
    std::string after;  // equal to `before`: the file counts as unchanged
};

// Builds UTF-16 big-endian bytes from 7-bit text: the FE FF mark, then a NUL byte before each
// character, so "x\n" becomes FE FF 00 78 00 0A.
std::string Utf16BE(const std::string& ascii)
{
    std::string out = "\xFE\xFF";
    for (const char c : ascii)
        out += std::string{'\0', c};
    return out;
}

// Same as Utf16BE but little-endian: the FF FE mark, then each character followed by its NUL byte.
std::string Utf16LE(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (const char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

// NulBytes passes explicit lengths because its literals hold NULs: 10 bytes before, 9 after, as
// "colour" to "color" drops one. In InsertedBreakTakesTheMostCommonKind two CR LF breaks outnumber
// one LF, so the break inside "col\nour" is written as CR LF.
const LineEndingRow kLineEndingRows[] = {
    {"AllLf", "one colour\ntwo\n", "colour", "color", true, "one color\ntwo\n"},
    {"AllCrLf", "one colour\r\ntwo\r\n", "colour", "color", true, "one color\r\ntwo\r\n"},
    {"AllCr", "one colour\rtwo\r", "colour", "color", true, "one color\rtwo\r"},
    {"MixedBreaksStay", "one colour\ntwo\r\nthree\rfour colour\n", "colour", "color", true,
     "one color\ntwo\r\nthree\rfour color\n"},
    {"NoFinalBreak", "one\ntwo colour", "colour", "color", true, "one\ntwo color"},
    {"NoBreakAtAll", "colour", "colour", "color", true, "color"},
    {"InsertedBreakTakesTheFilesKind", "a colour b\n", "colour", "col\nour", true, "a col\nour b\n"},
    {"FindAcrossACrBreak", "end of line\rnext colour\r", "line\nnext", "line next", true, "end of line next colour\r"},
    {"AMatchedLastBreakIsReplacedWithTheMatch", "a\nb\n", "b\n", "c", true, "a\nc"},
    {"NulBytes", std::string("\0colour\0\n\0", 10), "colour", "color", true, std::string("\0color\0\n\0", 9)},
    {"Latin1ByteInAUtf8Locale", "caf\xE9 colour\r\n\xE9t\xE9\n", "colour", "color", true,
     "caf\xE9 color\r\n\xE9t\xE9\n"},
    {"InsertedBreakTakesTheMostCommonKind", "a\r\nb\r\nc\nd colour", "colour", "col\nour", true,
     "a\r\nb\r\nc\nd col\r\nour"},
    {"Utf16LittleEndianMixed", Utf16LE("x colour\ny\r\nz"), "colour", "color", true, Utf16LE("x color\ny\r\nz")},
    {"Utf16BigEndianLf", Utf16BE("x colour\ny\n"), "colour", "color", true, Utf16BE("x color\ny\n")},
    {"OnlyTheMissingLastBreakDiffers", "colour", "colour\n", "colour", true, "colour"},
    {"WithoutTheOptionLfBecomesCrLf", "one colour\ntwo", "colour", "color", false, "one color\r\ntwo\r\n"},
};

class KeepLineEndings : public CliFixture, public ::testing::WithParamInterface<LineEndingRow> {};

TEST_P(KeepLineEndings, WritesTheFilesOwnBreaks)
{
    const LineEndingRow& row = GetParam();
    // The list file names f.txt. Options come before list.txt and -execute, because the parser
    // rejects an option after the first file name.
    WriteWork("f.txt", row.before);
    WriteWork("list.txt", "f.txt\n");
    std::vector<std::string> args{"--find", row.find, "--replace", row.replace};
    if (row.keep)
        args.push_back("--keep-line-endings");
    args.insert(args.end(), {"list.txt", "-execute"});
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(Work("f.txt")), row.after);
    // A row counts as changed only when its bytes differ. In OnlyTheMissingLastBreakDiffers
    // "colour\n" never matches the break-less file, so the summary reports 0 replaced.
    const bool changed = row.after != row.before;
    EXPECT_EQ(r.out, std::string("Files searched: 1\nFiles found & replaced: ") + (changed ? "1" : "0") + "\n");
}

// The preview is the run: its patch, applied, gives exactly the bytes the
// run writes; a file a patch cannot carry is named as binary.
TEST_P(KeepLineEndings, APreviewShowsExactlyWhatTheRunWrites)
{
    const LineEndingRow& row = GetParam();
    // Skips rows without the option and unchanged rows; those give no patch to check.
    if (!row.keep || row.after == row.before)
        return;
    WriteWork("f.txt", row.before);
    WriteWork("list.txt", "f.txt\n");
    const RunResult r =
        Run({"--dry-run", "--keep-line-endings", "--find", row.find, "--replace", row.replace, "list.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A dry run must leave the file on disk untouched.
    EXPECT_EQ(ReadBytes(Work("f.txt")), row.before);
    // UTF-16 files cannot travel in a text patch. For these the output must start with the binary
    // notice; rfind with position 0 is a starts-with test.
    if (row.before.starts_with("\xFE\xFF") || row.before.starts_with("\xFF\xFE")) {
        EXPECT_EQ(r.out.rfind("f.txt: would change (binary: UTF-16 ", 0), 0u) << r.out;
        return;
    }
    // The whole dry-run output is the patch. It is applied with -p0 inside the work folder, and
    // --batch keeps patch from asking questions, so the patched file must equal row.after byte for
    // byte.
    const std::string patchFile = dir.Write("change.patch", r.out);
    const RunResult patched =
        testing::RunProgram("/usr/bin/patch", {"-d", dir / "work", "-p0", "--batch", "--silent", "-i", patchFile});
    ASSERT_EQ(patched.exitCode, 0) << patched.out << patched.err << r.out;
    EXPECT_EQ(ReadBytes(Work("f.txt")), row.after);
}

// Each instance is named after its row, for example
// Files/KeepLineEndings.WritesTheFilesOwnBreaks/AllCrLf.
INSTANTIATE_TEST_SUITE_P(Files, KeepLineEndings, ::testing::ValuesIn(kLineEndingRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane

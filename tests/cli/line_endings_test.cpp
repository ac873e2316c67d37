// --keep-line-endings: a changed file keeps its own kind of line break and
// its missing last one; a file with mixed breaks is written as without it.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using testing::CliFixture;
using testing::ReadBytes;
using testing::RunResult;

struct LineEndingRow {
    const char* name;
    std::string before;
    std::string find;
    std::string replace;
    bool keep;
    std::string after;  // equal to `before`: the file counts as unchanged
};

std::string Utf16BE(const std::string& ascii)
{
    std::string out = "\xFE\xFF";
    for (const char c : ascii)
        out += std::string{'\0', c};
    return out;
}

const LineEndingRow kLineEndingRows[] = {
    {"AllLf", "one colour\ntwo\n", "colour", "color", true, "one color\ntwo\n"},
    {"AllCrLf", "one colour\r\ntwo\r\n", "colour", "color", true, "one color\r\ntwo\r\n"},
    {"AllCr", "one colour\rtwo\r", "colour", "color", true, "one color\rtwo\r"},
    {"MixedAsWithout", "one colour\ntwo\r\nthree\r", "colour", "color", true, "one color\r\ntwo\r\nthree\r\n"},
    {"NoFinalBreak", "one\ntwo colour", "colour", "color", true, "one\ntwo color"},
    {"NoBreakAtAll", "colour", "colour", "color", true, "color"},
    {"InsertedBreakTakesTheFilesKind", "a colour b\n", "colour", "col\nour", true, "a col\nour b\n"},
    {"FindAcrossACrBreak", "end of line\rnext colour\r", "line\nnext", "line next", true, "end of line next colour\r"},
    {"LastBreakStaysWhenTheFileHadOne", "a\nb\n", "b\n", "c", true, "a\nc\n"},
    {"Utf16BigEndianLf", Utf16BE("x colour\ny\n"), "colour", "color", true, Utf16BE("x color\ny\n")},
    {"OnlyTheMissingLastBreakDiffers", "colour", "colour\n", "colour", true, "colour"},
    {"WithoutTheOptionLfBecomesCrLf", "one colour\ntwo", "colour", "color", false, "one color\r\ntwo\r\n"},
};

class KeepLineEndings : public CliFixture, public ::testing::WithParamInterface<LineEndingRow> {};

TEST_P(KeepLineEndings, WritesTheFilesOwnBreaks)
{
    const LineEndingRow& row = GetParam();
    WriteWork("f.txt", row.before);
    WriteWork("list.txt", "f.txt\n");
    std::vector<std::string> args{"--find", row.find, "--replace", row.replace};
    if (row.keep)
        args.push_back("--keep-line-endings");
    args.insert(args.end(), {"list.txt", "-execute"});
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(Work("f.txt")), row.after);
    const bool changed = row.after != row.before;
    EXPECT_EQ(r.out, std::string("Files searched: 1\nFiles found & replaced: ") + (changed ? "1" : "0") + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, KeepLineEndings, ::testing::ValuesIn(kLineEndingRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane

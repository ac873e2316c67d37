// A run that changes only what matched, against perl's substitution over a
// whole file (perl -0777 -pe 's/…/…/g'), on random files: for the patterns
// both read alike, the files must come out byte for byte the same.
#include "engine/run.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::ReadBytes;
using testing::RunProgram;
using testing::TempDir;

class CountingSink : public RunSink {
public:
    std::size_t failed = 0;
    bool EntryDone(const EntryOutcome& outcome) override
    {
        failed += outcome.status == EntryStatus::Failed ? 1 : 0;
        return true;
    }
};

// A file of short lines over a few letters, spaces and the given line
// breaks, with or without a break at its end.
std::string RandomFile(std::mt19937& random, const std::vector<std::string>& breaks)
{
    static constexpr std::string_view kPieces[] = {"a", "b", "x", "xx", " ", "  ", "ab"};
    std::uniform_int_distribution<int> length(1, 12), piece(0, 6 + static_cast<int>(breaks.size()));
    std::string file;
    for (int n = length(random); n > 0; --n) {
        const int pick = piece(random);
        file += pick < 7 ? std::string(kPieces[pick]) : breaks[static_cast<std::size_t>(pick - 7)];
    }
    return file;
}

struct PerlRow {
    const char* name;
    std::u16string_view find;    // the same pattern for both
    std::u16string_view replace;  // ours
    const char* perlReplace;      // perl's for the same text
    std::vector<std::string> breaks;
};

const PerlRow kPerlRows[] = {
    {"LineEnds", u"(?m)$", u";", ";", {"\n"}},
    {"LineStarts", u"(?m)^", u"> ", "> ", {"\n"}},
    {"EmptyAndLongerMatches", u"x*", u"-", "-", {"\n"}},
    {"LazyQuantifier", u"a+?", u"-", "-", {"\n"}},
    {"LazyWithAGroup", u"(a+?)b", u"<$1>", "<$1>", {"\n"}},
    {"TrailingSpace", u"\\s+$", u"", "", {"\n"}},
    {"TrailingSpaceOfEveryLine", u"(?m)[ \\t]+$", u"", "", {"\n"}},
    {"SpaceRunsAcrossLines", u"(?m)\\s+$", u"", "", {"\n"}},
    {"Words", u"\\bx+\\b", u"[$0]", "[$&]", {"\n"}},
    // Mixed breaks: patterns that leave line breaks alone read alike.
    {"MixedEmptyMatches", u"x*", u"-", "-", {"\n", "\r\n", "\r"}},
    {"MixedLazyLonger", u"x+?a", u"+", "+", {"\n", "\r\n", "\r"}},
    {"MixedWords", u"a\\w*", u"<$0>", "<$&>", {"\n", "\r\n", "\r"}},
};

class ExactEditsAgainstPerl : public ::testing::TestWithParam<PerlRow> {};

TEST_P(ExactEditsAgainstPerl, SameBytesOnRandomFiles)
{
    if (access("/usr/bin/perl", X_OK) != 0)
        GTEST_SKIP() << "perl is not installed";
    const PerlRow& row = GetParam();
    TempDir dir;
    std::mt19937 random(20261214);
    std::vector<std::u16string> paths;
    std::vector<std::string> perlArgs = {
        "-0777", "-i", "-pe", "s/" + ToUtf8(row.find) + "/" + row.perlReplace + "/g"};
    std::vector<std::string> originals;
    for (int i = 0; i < 200; ++i) {
        const std::string bytes = RandomFile(random, row.breaks);
        originals.push_back(bytes);
        paths.push_back(FromNativePath(dir.Write("ours/" + std::to_string(i), bytes)));
        perlArgs.push_back(dir.Write("perl/" + std::to_string(i), bytes));
    }
    const auto perl = RunProgram("/usr/bin/perl", perlArgs);
    ASSERT_EQ(perl.exitCode, 0) << perl.err;

    RunInputs inputs;
    inputs.find = std::u16string(row.find);
    inputs.replace = std::u16string(row.replace);
    inputs.match = MatchOptions{true, false, true};
    inputs.keepLineEndings = true;
    inputs.logFile = dir.u16("log.txt");
    CountingSink sink;
    const RunSummary summary = RunOverList(paths, inputs, sink);
    ASSERT_EQ(ToUtf8(summary.warning), "");
    EXPECT_EQ(sink.failed, 0u);
    for (std::size_t i = 0; i < originals.size(); ++i) {
        const std::string ours = ReadBytes(dir / ("ours/" + std::to_string(i)));
        const std::string theirs = ReadBytes(dir / ("perl/" + std::to_string(i)));
        if (ours != theirs) {
            ADD_FAILURE() << "file " << i << " " << ::testing::PrintToString(originals[i]) << "\n  ours: "
                          << ::testing::PrintToString(ours) << "\n  perl: " << ::testing::PrintToString(theirs);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, ExactEditsAgainstPerl, ::testing::ValuesIn(kPerlRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane

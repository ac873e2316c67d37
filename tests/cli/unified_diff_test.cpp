// Diffs checked the way they are used: applied with GNU patch (and git apply)
// to a file holding the old bytes, which must then hold the new bytes exactly.
#include "cli/unified_diff.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

using sorvane::PatchPathLabel;
using sorvane::UnifiedDiff;
using sorvane::testing::ReadBytes;
using sorvane::testing::RunProgram;
using sorvane::testing::TempDir;

namespace {

enum class Tool { Patch, Git };

// Runs the tool on `patchName` in the folder, from the folder itself.
void ApplyIn(const TempDir& dir, const std::string& patchName, Tool tool)
{
    // patch is pointed at the folder with -d and given the patch by full path, while git runs
    // inside the folder and takes the bare name. GIT_CEILING_DIRECTORIES stops git from climbing
    // from the temporary folder into an enclosing repository. The two config variables keep user
    // and system settings out. --whitespace=nowarn keeps lines ending in a CR from drawing
    // warnings.
    const auto run = tool == Tool::Patch
        ? RunProgram("/usr/bin/patch", {"-d", dir.path(), "-p0", "--batch", "--silent", "-i", dir / patchName})
        : RunProgram("/usr/bin/git", {"-C", dir.path(), "apply", "-p0", "--whitespace=nowarn", patchName},
                     {"GIT_CEILING_DIRECTORIES=" + std::filesystem::path(dir.path()).parent_path().string(),
                      "GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_NOSYSTEM=1"});
    // EXPECT rather than ASSERT: the caller still reads the file back, so a failed run also shows
    // which bytes came out.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

// What a file named `name` holding `oldBytes` holds after the diff is applied.
std::string Applied(const std::string& oldBytes, const std::string& diff, Tool tool,
                    const std::string& name = "file.txt")
{
    // The file is written under `name`, the same path the diff's headers carry, so the tools' -p0
    // lookup relative to the folder finds it.
    TempDir dir;
    dir.Write(name, oldBytes);
    dir.Write("diff.patch", diff);
    ApplyIn(dir, "diff.patch", tool);
    return ReadBytes(dir / name);
}

// Each hunk header follows a line break. Inside a hunk every body line starts with a space, '-' or
// '+', so a text line such as "@@ -1 +1 @@" in LooksLikeDiffSyntax is never counted.
int HunkCount(const std::string& diff)
{
    int count = 0;
    for (size_t at = diff.find("\n@@ "); at != std::string::npos; at = diff.find("\n@@ ", at + 1))
        ++count;
    return count;
}

// Lines "1\n" to "n\n" with some of them replaced.
std::string Numbered(int n, const std::set<int>& changed = {})
{
    // Numbered(3, {2}) gives "1\nchanged 2\n3\n".
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += (changed.contains(i) ? "changed " : "") + std::to_string(i) + "\n";
    return text;
}

// Put before both sides in BomAndFirstLine, where it must travel as part of the changed first
// line.
const std::string kBom = "\xEF\xBB\xBF";

// One case: the bytes before and after the edit, and how many hunks the diff must have with the
// default context.
struct RoundTrip {
    const char* name;
    std::string oldBytes, newBytes;
    int hunks;
};

const RoundTrip kRoundTrips[] = {
    {"LfLineChanged", "one\ntwo\nthree\n", "one\nTWO\nthree\n", 1},
    {"CrlfLineChanged", "one\r\ntwo\r\nthree\r\n", "one\r\nTWO\r\nthree\r\n", 1},
    {"CrlfBecomesLf", "one\r\ntwo\r\nthree\r\n", "one\ntwo\r\nthree\n", 1},
    {"CrOnly", "one\rtwo\rthree\r", "one\rTWO\rthree\r", 1},
    {"NoFinalNewlineOld", "a\nb\nc", "a\nb\nc\n", 1},
    {"NoFinalNewlineNew", "a\nb\nc\n", "a\nb\nC", 1},
    {"NoFinalNewlineBothLastSame", "a\nb\nc\nd\ne", "a\nB\nc\nd\ne", 1},
    {"NoFinalNewlineBothLastChanged", "a\nb\nc", "a\nb\nd", 1},
    {"EmptyToText", "", "first\nsecond\n", 1},
    {"EmptyToTextWithoutNewline", "", "only", 1},
    {"TextToEmpty", "first\nsecond\n", "", 1},
    {"BomAndFirstLine", kBom + "first\nsecond\n", kBom + "First\nsecond\n", 1},
    {"ChangeAtStart", Numbered(20), Numbered(20, {1}), 1},
    {"ChangeAtEnd", Numbered(20), Numbered(20, {20}), 1},
    {"FarApart", Numbered(60), Numbered(60, {5, 30, 55}), 3},
    {"SixApartMerged", Numbered(30), Numbered(30, {10, 17}), 1},
    {"SevenApartSeparate", Numbered(30), Numbered(30, {10, 18}), 2},
    {"LinesJoined", "a\nb\nc\nd\ne\n", "a\nb c\nd\ne\n", 1},
    {"LineSplit", "a\nb c\nd\ne\n", "a\nb\nc\nd\ne\n", 1},
    {"RepeatedLines", "{\n}\n\n{\n}\n\n{\n}\n", "{\n}\n\n{\nx\n}\n\n{\n}\n\n", 1},
    {"LooksLikeDiffSyntax", "--- a\n+++ b\n@@ -1 +1 @@\n\\ No newline at end of file\n",
     "-- a\n++ b\n@@ -1 +1 @@\n\\ No newline at end of file", 1},
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, PatchAndGitApplyRestoreTheNewBytes)
{
    const RoundTrip& c = GetParam();
    const std::string diff = UnifiedDiff("file.txt", c.oldBytes, c.newBytes);
    // ASSERT, so a diff without the expected headers is never handed to the tools. Both headers
    // name the same path for -p0.
    ASSERT_TRUE(diff.starts_with("--- file.txt\n+++ file.txt\n@@ -")) << diff;
    EXPECT_EQ(HunkCount(diff), c.hunks) << diff;
    EXPECT_EQ(Applied(c.oldBytes, diff, Tool::Patch), c.newBytes) << diff;
    // Both tools are checked, since each must reproduce line endings and missing final newlines
    // byte for byte.
    EXPECT_EQ(Applied(c.oldBytes, diff, Tool::Git), c.newBytes) << diff;
}

// Each row's name becomes the test name, so the names must stay letters and digits only.
INSTANTIATE_TEST_SUITE_P(Files, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& row) { return std::string(row.param.name); });

// An unchanged file, even one without a final newline, gives an empty string rather than headers
// with no hunks.
TEST(UnifiedDiffTest, EqualBytesGiveNoDiff)
{
    EXPECT_EQ(UnifiedDiff("f", "", ""), "");
    EXPECT_EQ(UnifiedDiff("f", "a\r\nb", "a\r\nb"), "");
}

TEST(UnifiedDiffTest, WritesHeadersHunksAndMarkersAsExpected)
{
    const std::string oldBytes = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\n";
    const std::string newBytes = "a\nB\nc\nd\ne\nf\ng\nh\ni\nj\nk\nL\nm";
    EXPECT_EQ(UnifiedDiff("dir/f.txt", oldBytes, newBytes),
              "--- dir/f.txt\n+++ dir/f.txt\n"
              "@@ -1,5 +1,5 @@\n a\n-b\n+B\n c\n d\n e\n"
              "@@ -9,5 +9,5 @@\n i\n j\n k\n-l\n-m\n+L\n+m\n\\ No newline at end of file\n");
    // Without context: an empty range names the line before it.
    EXPECT_EQ(UnifiedDiff("f", "a\nb\n", "a\nx\nb\n", 0), "--- f\n+++ f\n@@ -1,0 +2 @@\n+x\n");
    // An empty old file has the range 0,0. Likewise, in the next case an emptied new file has
    // +0,0.
    EXPECT_EQ(UnifiedDiff("f", "", "x\ny\n"), "--- f\n+++ f\n@@ -0,0 +1,2 @@\n+x\n+y\n");
    EXPECT_EQ(UnifiedDiff("f", "x\n", ""), "--- f\n+++ f\n@@ -1 +0,0 @@\n-x\n");
}

// The seed is fixed, so a failing file number always names the same case.
TEST(UnifiedDiffTest, RandomEditsRoundTripThroughPatch)
{
    // Few distinct lines, so matching has to choose among repeats.
    const std::vector<std::string> words = {"alpha", "beta", "", "}", "x y", "\tz", "-- a", "++ b", "@@ -1 +1 @@"};
    std::mt19937 random(20240611);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    // About one line in six ends in CR LF.
    const auto line = [&] { return words[pick(words.size())] + (pick(6) == 0 ? "\r\n" : "\n"); };
    const auto join = [&](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines)
            text += l;
        // One text in five loses its final LF. After a CR LF line this leaves a bare CR at the
        // end.
        if (pick(5) == 0 && !text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    };

    struct Case {
        std::string oldBytes, newBytes, diff;
    };
    std::vector<Case> cases;
    TempDir dir;
    std::string patch;
    for (int n = 0; n < 200; ++n) {
        // pick(30) may be 0, so empty files occur. Insertion is then the only edit, at position 0.
        std::vector<std::string> lines(pick(30));
        for (std::string& l : lines)
            l = line();
        const std::string oldBytes = join(lines);
        for (size_t edits = pick(5); edits > 0; --edits) {
            const size_t at = lines.empty() ? 0 : pick(lines.size());
            switch (lines.empty() ? 0 : pick(5)) {
            case 0:
                lines.insert(lines.begin() + at, line());
                break;
            case 1:
                lines.erase(lines.begin() + at);
                break;
            case 2:
                lines[at] = line();
                break;
            case 3:  // joined with the next line
                if (at + 1 < lines.size()) {
                    // This drops the LF. The CR of a CR LF line stays in the middle of the joined
                    // line.
                    lines[at].pop_back();
                    lines[at] += " " + lines[at + 1];
                    lines.erase(lines.begin() + at + 1);
                }
                break;
            default:  // split in two
                lines[at].insert(0, "split\n");
            }
        }
        const std::string newBytes = join(lines);
        const std::string name = "f" + std::to_string(n);
        // The context varies from 0 to 3 lines.
        const std::string diff = UnifiedDiff(name, oldBytes, newBytes, static_cast<int>(pick(4)));
        EXPECT_EQ(diff.empty(), oldBytes == newBytes);
        dir.Write(name, oldBytes);
        // The diffs are concatenated and applied in one run, so each diff must also end cleanly
        // enough for the next one's headers to be read. Empty diffs add nothing.
        patch += diff;
        cases.push_back({oldBytes, newBytes, diff});
    }
    dir.Write("all.patch", patch);
    ApplyIn(dir, "all.patch", Tool::Patch);
    for (size_t n = 0; n < cases.size(); ++n)
        EXPECT_EQ(ReadBytes(dir / ("f" + std::to_string(n))), cases[n].newBytes) << "file " << n << "\n"
                                                                                 << cases[n].diff;
}

// Only patch applies these diffs. The time taken is recorded in the report, not checked.
TEST(UnifiedDiffTest, LargeFilesRoundTrip)
{
    std::mt19937 random(7);
    std::set<int> scattered, every;
    while (scattered.size() < 2000)
        scattered.insert(std::uniform_int_distribution<int>(1, 200000)(random));
    for (int i = 1; i <= 200000; ++i)
        every.insert(i);
    std::string fewDistinct, fewDistinctEdited;
    for (int i = 0; i < 50000; ++i) {
        fewDistinct += std::to_string(i % 7) + "\n";
        // Every 997th line (i = 0, 997, …) becomes "x", making 51 changes among lines that repeat
        // every seven.
        fewDistinctEdited += (i % 997 == 0 ? "x" : std::to_string(i % 7)) + "\n";
    }
    const struct {
        const char* name;
        std::string oldBytes, newBytes;
    } cases[] = {
        {"scattered", Numbered(200000), Numbered(200000, scattered)},
        {"every line", Numbered(200000), Numbered(200000, every)},
        {"few distinct lines", fewDistinct, fewDistinctEdited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const std::string diff = UnifiedDiff("big.txt", c.oldBytes, c.newBytes);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        RecordProperty(std::string(c.name) + " ms", static_cast<int>(took.count()));
        EXPECT_EQ(Applied(c.oldBytes, diff, Tool::Patch, "big.txt"), c.newBytes);
    }
}

// A long file of the same line with changes here and there has no unique
// line to anchor on and more changes than the shortest-script search takes
// on: its diff still shows the changed lines alone, with their context.
TEST(UnifiedDiffTest, RepetitiveFileShowsOnlyItsChangedLines)
{
    std::string same, edited;
    int changed = 0;
    for (int i = 0; i < 200000; ++i) {
        same += "same line\n";
        // The changes are at i = 5, 204, …, 199 apart: 1005 in all. Gaps of 198 lines are far
        // wider than two contexts, so no hunks merge.
        const bool change = i % 199 == 5;
        changed += change;
        edited += change ? "other line\n" : "same line\n";
    }
    const std::string diff = UnifiedDiff("big.txt", same, edited);
    EXPECT_EQ(Applied(same, diff, Tool::Patch, "big.txt"), edited);
    const auto lines = std::count(diff.begin(), diff.end(), '\n');
    // Two header lines plus, per change, a hunk header, one '-' and one '+' line, and three
    // context lines on each side: 2 + 1005 × 9 = 9047.
    EXPECT_LE(lines, 2 + changed * (1 + 2 + 2 * 3)) << "a hunk of one change and its context for each";
}

// Valid multi-byte UTF-8 stays bare. Spaces, quotes, backslashes, control bytes and bytes outside
// a valid sequence force quotes. Bytes without a letter escape are written as three octal digits.
TEST(PatchPathLabelTest, QuotesOnlyWhatAReaderWouldMisread)
{
    const struct {
        std::string path, label;
    } cases[] = {
        {"dir/plain-name_1.txt", "dir/plain-name_1.txt"},
        {"caf\xC3\xA9/\xE2\x82\xAC\xF0\x9F\x98\x80.txt", "caf\xC3\xA9/\xE2\x82\xAC\xF0\x9F\x98\x80.txt"},
        {"a b.txt", "\"a b.txt\""},
        {"tab\there", "\"tab\\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"caf\xE9.txt", "\"caf\\351.txt\""},
        {"\a\b\f\n\r\v\x01\x1B\x7F", "\"\\a\\b\\f\\n\\r\\v\\001\\033\\177\""},
        {"\xC3\xA9 \xC3", "\"\xC3\xA9 \\303\""},  // a sequence cut short
        {"\xC0\xAF", "\"\\300\\257\""},  // overlong
        {"\xED\xA0\x80", "\"\\355\\240\\200\""},  // surrogate
        {"\xF4\x90\x80\x80", "\"\\364\\220\\200\\200\""}  // past U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatchPathLabel(c.path), c.label);
}

// The diff carries the quoted label while the file on disk has the raw name, so each tool must
// unquote the header to find it. The name with a line break can only be written quoted.
TEST(PatchPathLabelTest, PatchAndGitApplyFindTheQuotedNames)
{
    for (const std::string name :
         {"a b.txt", "tab\there", "say \"hi\"", "back\\slash", "caf\xE9.txt", "line\nbreak"}) {
        SCOPED_TRACE(name);
        const std::string diff = UnifiedDiff(PatchPathLabel(name), "one\ntwo\n", "one\n2\n");
        EXPECT_EQ(Applied("one\ntwo\n", diff, Tool::Patch, name), "one\n2\n");
        EXPECT_EQ(Applied("one\ntwo\n", diff, Tool::Git, name), "one\n2\n");
    }
}

}  // namespace

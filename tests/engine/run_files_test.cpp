// What a run does to the files it is given, and to their neighbours:
// backups, links, permission bits, the log, and lists that name the files
// the run itself writes.
#include "engine/run.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::TempDir;

// The paths of the failed entries, in order.
class FailureSink : public RunSink {
public:
    std::vector<std::string> failed;

    void RunStarted(std::size_t) override {}
    void EntryStarted(std::size_t, std::u16string_view) override {}
    bool EntryDone(const EntryOutcome& outcome) override
    {
        if (outcome.status == EntryStatus::Failed)
            failed.push_back(ToUtf8(outcome.path));
        return true;
    }
};

class RunFiles : public ::testing::Test {
protected:
    TempDir dir;
    RunInputs inputs;
    std::vector<std::u16string> paths;
    FailureSink sink;
    RunSummary summary;

    void SetUp() override { inputs.logFile = dir.u16("log.txt"); }
    void Add(const std::string& nativePath) { paths.push_back(FromNativePath(nativePath)); }
    RunSummary Run() { return RunOverList(paths, inputs, sink); }
    std::string Log() const { return Exists(dir / "log.txt") ? ReadBytes(dir / "log.txt") : std::string(); }
};

TEST_F(RunFiles, BackupsAreNumberedAndHoldTheContentBeforeTheWrite)
{
    const std::string file = dir.Write("report.txt", "old\n");
    dir.Write("report.txt.bak", "first backup");
    dir.Write("quiet.txt", "nothing\n");
    Add(file);
    Add(dir / "quiet.txt");
    inputs.find = u"old";
    inputs.replace = u"new";
    inputs.backup = true;

    summary = Run();
    EXPECT_EQ(ReadBytes(dir / "report.txt (2).bak"), "old\n");
    EXPECT_EQ(ReadBytes(dir / "report.txt.bak"), "first backup");
    EXPECT_FALSE(Exists(dir / "quiet.txt.bak"));

    inputs.find = u"new";
    inputs.replace = u"newer";
    summary = Run();
    EXPECT_EQ(ReadBytes(dir / "report.txt (3).bak"), "new\r\n");
    EXPECT_EQ(ReadBytes(file), "newer\r\n");
}

TEST_F(RunFiles, UniqueFileNameNumbersBeforeTheLastExtension)
{
    EXPECT_EQ(UniqueFileName(dir.u16("a.txt.bak")), dir.u16("a.txt.bak"));
    dir.Write("a.txt.bak", "");
    EXPECT_EQ(UniqueFileName(dir.u16("a.txt.bak")), dir.u16("a.txt (2).bak"));
    dir.Write("a.txt (2).bak", "");
    EXPECT_EQ(UniqueFileName(dir.u16("a.txt.bak")), dir.u16("a.txt (3).bak"));
    dir.Write("noext", "");
    EXPECT_EQ(UniqueFileName(dir.u16("noext")), dir.u16("noext (2)"));
}

TEST_F(RunFiles, SameFileListedTwiceSeesTheFirstResult)
{
    const std::string file = dir.Write("a.txt", "a\n");
    Add(file);
    Add(dir.path() + "/./a.txt");
    inputs.find = u"a";
    inputs.replace = u"aa";
    summary = Run();
    EXPECT_EQ(ReadBytes(file), "aaaa\r\n");
    EXPECT_EQ(summary.changed, 2u);
}

TEST_F(RunFiles, ReplacementThatGrowsWithoutBoundFailsItsFileOnly)
{
    const std::string runaway = dir.Write("runaway.txt", "abcdefghijklmnopqrstuvwxyz");
    const std::string fine = dir.Write("fine.txt", "x\n");
    Add(runaway);
    Add(fine);
    inputs.find = u"x*";
    inputs.replace = u"$_";
    inputs.match.useRegex = true;
    inputs.maxResultUnits = 100000;
    summary = Run();
    EXPECT_EQ(sink.failed, std::vector<std::string>{runaway});
    EXPECT_EQ(ReadBytes(runaway), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(summary.changed, 1u);
}

struct OddEncodingRow {
    const char* name;
    std::string bytes;
};

class RunFilesOddEncodingTest : public RunFiles, public ::testing::WithParamInterface<OddEncodingRow> {};

TEST_P(RunFilesOddEncodingTest, EncodingsThatCannotComeBackFailInsteadOfBeingRewritten)
{
    const OddEncodingRow& row = GetParam();
    const std::string file = dir.Write("odd.txt", row.bytes);
    Add(file);
    inputs.find = u"x";
    inputs.replace = u"z";
    Run();
    EXPECT_EQ(sink.failed.size(), 1u);
    EXPECT_EQ(ReadBytes(file), row.bytes);
}

const OddEncodingRow kOddEncodingRows[] = {
    {"Utf16WithAnOddLastByte", std::string("\xFF\xFEx\0y\0\0", 7)},
    {"Utf7WithABrokenShiftedRun", "+/v8-x +AGE-\x80"},
    // A '+' that starts no shifted run: decoded as nothing at the end, as an
    // escape before a space, which UTF-7 would write as another character.
    {"Utf7WithALonePlusAtTheEnd", "+/v8-x\n+"},
    {"Utf7WithALonePlusBeforeASpace", "+/v8-x + y"},
};

INSTANTIATE_TEST_SUITE_P(Rows, RunFilesOddEncodingTest, ::testing::ValuesIn(kOddEncodingRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(RunFiles, UnwritableLogFailsTheFileBeforeItIsCountedOrWritten)
{
    const std::string a = dir.Write("a.txt", "x\n");
    Add(a);
    inputs.find = u"x";
    inputs.replace = u"y";
    inputs.logFile = dir.u16("no-such-folder/log.txt");
    summary = Run();
    EXPECT_EQ(sink.failed.size(), 1u);
    EXPECT_EQ(ReadBytes(a), "x\n");
    EXPECT_EQ(summary.changed, 0u);
}

TEST_F(RunFiles, SymbolicLinkEntryRewritesTheTargetAndStaysALink)
{
    const std::string target = dir.Write("target.txt", "cat\n");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "link.txt").c_str()), 0);
    Add(dir / "link.txt");
    inputs.find = u"cat";
    inputs.replace = u"dog";
    summary = Run();
    EXPECT_EQ(ReadBytes(target), "dog\r\n");
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

struct PermissionRow {
    const char* name;
    mode_t mode;
};

class RunFilesPermissionTest : public RunFiles, public ::testing::WithParamInterface<PermissionRow> {};

TEST_P(RunFilesPermissionTest, PermissionBitsSurviveTheRewrite)
{
    // Set-user-ID and set-group-ID bits are cleared by a change of owner, so
    // they show whether the owner is set before the mode.
    const mode_t mode = GetParam().mode;
    const std::string file = dir.Write("script" + std::to_string(mode) + ".sh", "echo old\n");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    Add(file);
    inputs.find = u"old";
    inputs.replace = u"new";
    Run();
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadBytes(file), "echo new\r\n");
}

const PermissionRow kPermissionRows[] = {
    {"Mode0751", 0751},
    {"Mode4755", 04755},
    {"Mode2755", 02755},
    {"Mode0600", 0600},
};

INSTANTIATE_TEST_SUITE_P(Rows, RunFilesPermissionTest, ::testing::ValuesIn(kPermissionRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The next file is read while the current one is processed; these lists make
// the current entry write the very file the next entry names.
TEST_F(RunFiles, NextEntrySeesTheLogLineTheCurrentEntryJustWrote)
{
    const std::string a = dir.Write("a.txt", "@@\n");
    Add(a);
    Add(dir / "log.txt");
    inputs.find = u"@@";
    inputs.replace = u"##";
    summary = Run();
    EXPECT_TRUE(sink.failed.empty());
    const std::string log = Log();
    EXPECT_NE(log.find(" - ## found in \"" + a + "\" and replaced to ##\r\n"), std::string::npos) << log;
}

TEST_F(RunFiles, BackupCreatedByTheCurrentEntryIsProcessedAsTheNextEntry)
{
    const std::string a = dir.Write("a.txt", "old\n");
    Add(a);
    Add(a + ".bak");
    inputs.find = u"old";
    inputs.replace = u"new";
    inputs.backup = true;
    summary = Run();
    EXPECT_TRUE(sink.failed.empty()) << "the backup did not exist when the list was read ahead";
    EXPECT_EQ(ReadBytes(a + ".bak"), "new\r\n");
    EXPECT_EQ(ReadBytes(a + ".bak.bak"), "old\n");
    EXPECT_EQ(summary.changed, 2u);
}

TEST_F(RunFiles, HardLinkedNamesOfOneFileSeeEachOthersChanges)
{
    const std::string a = dir.Write("a.txt", "a\n");
    ASSERT_EQ(::link(a.c_str(), (dir / "b.txt").c_str()), 0);
    Add(a);
    Add(dir / "b.txt");
    inputs.find = u"a";
    inputs.replace = u"ab";
    summary = Run();
    // The file is rewritten in place, so both names see the first change,
    // and the second entry changes the same file again.
    EXPECT_EQ(ReadBytes(a), "abb\r\n");
    EXPECT_EQ(ReadBytes(dir / "b.txt"), "abb\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u) << "still one file under two names";
}

struct BinaryRow {
    const char* name;
    MatchOptions match;
    std::u16string find, replace;
    std::string before, after;
};

class RunFilesBinaryTest : public RunFiles, public ::testing::WithParamInterface<BinaryRow> {};

// A file that holds a NUL and no UTF-16 or UTF-32 mark is no text file: its
// line breaks are bytes of something else (an image's header), and only the
// matched bytes change, whether exact edits were asked for or not.
TEST_P(RunFilesBinaryTest, OnlyTheMatchedBytesChangeInEveryMode)
{
    const BinaryRow& row = GetParam();
    for (const bool keepLineEndings : {false, true}) {
        SCOPED_TRACE(keepLineEndings ? "exact edits asked for" : "exact edits not asked for");
        const std::string file = dir.Write(std::string(row.name) + (keepLineEndings ? "-exact" : "-lines"), row.before);
        paths = {FromNativePath(file)};
        inputs.find = row.find;
        inputs.replace = row.replace;
        inputs.match = row.match;
        inputs.keepLineEndings = keepLineEndings;
        summary = Run();
        EXPECT_TRUE(sink.failed.empty());
        EXPECT_EQ(ReadBytes(file), row.after);
        EXPECT_EQ(summary.changed, row.before == row.after ? 0u : 1u);
    }
}

using namespace std::string_literals;

const BinaryRow kBinaryRows[] = {
    {"PngHeaderWithALoneLf", {false, false, false}, u"the", u"teh",
     "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0the end\n\xFF\xD8"s, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0teh end\n\xFF\xD8"s},
    {"WholeWord", {false, true, true}, u"the", u"teh", "a\0the\nthere\r\nx"s, "a\0teh\nthere\r\nx"s},
    {"Pattern", {true, false, false}, u"colou?r", u"color", "x\0\nColour\n\x80 colour"s,
     "x\0\ncolor\n\x80 color"s},
    {"Utf8MarkAndNul", {false, false, true}, u"the", u"teh", "\xEF\xBB\xBF" "a\0b\nthe"s,
     "\xEF\xBB\xBF" "a\0b\nteh"s},
    {"NoMatch", {false, false, true}, u"zzz", u"y", "\0abc\n"s, "\0abc\n"s},
};

INSTANTIATE_TEST_SUITE_P(Rows, RunFilesBinaryTest, ::testing::ValuesIn(kBinaryRows),
                         [](const auto& row) { return std::string(row.param.name); });

// UTF-16 and UTF-32 hold NULs in their text: with their mark they are text
// files, written back line by line as ever.
TEST_F(RunFiles, Utf16WithItsMarkIsTextDespiteItsZeroBytes)
{
    const std::string file = dir.Write("utf16.txt", "\xFF\xFEt\0h\0e\0\n\0"s);
    Add(file);
    inputs.find = u"the";
    inputs.replace = u"teh";
    Run();
    EXPECT_EQ(ReadBytes(file), "\xFF\xFEt\0e\0h\0\r\0\n\0"s);
}

}  // namespace
}  // namespace sorvane

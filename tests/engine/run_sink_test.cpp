// The engine's run over a list, as a sink hears it: no window, no boxes.
#include "engine/run.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Every call, as a line: "started 3", "entry 0 <path>", "done 0 changed <encoding>", ...
class RecordingSink : public RunSink {
public:
    std::vector<std::string> calls;
    std::vector<std::string> reasons;                 // of the failed entries
    std::vector<std::pair<std::string, std::string>> previews;  // old and new bytes of the changed entries
    std::optional<std::size_t> stopAfter;             // EntryDone of this index answers false

    void RunStarted(std::size_t total) override { calls.push_back("started " + std::to_string(total)); }
    void EntryStarted(std::size_t index, std::u16string_view path) override
    {
        calls.push_back("entry " + std::to_string(index) + " " + ToUtf8(path));
    }
    bool EntryDone(const EntryOutcome& outcome) override
    {
        // The status's integer value indexes this table, so the names must follow the order of
        // EntryStatus's enumerators. The encoding is appended even when it is empty, which is
        // where the trailing space of "done 1 failed " comes from.
        static constexpr const char* kStatus[] = {"changed", "unchanged", "failed"};
        calls.push_back("done " + std::to_string(outcome.index) + " " + kStatus[static_cast<int>(outcome.status)] +
                        " " + std::string(outcome.encoding));
        if (outcome.status == EntryStatus::Failed)
            reasons.push_back(ToUtf8(outcome.reason));
        // Only entries with new bytes leave a preview. In the dry-run test that is a.txt alone,
        // while b.txt, which has no match, adds nothing.
        if (!outcome.newBytes.empty())
            previews.emplace_back(outcome.oldBytes, outcome.newBytes);
        // Answering false asks the run to stop before the next entry, and with stopAfter unset
        // every call answers true. Example: with stopAfter 1, the calls are started, entry 0, done
        // 0, entry 1, done 1, which is five in all, and entry 2 never starts.
        return !stopAfter || outcome.index != *stopAfter;
    }
};

class RunSinkTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingSink sink;
    RunInputs inputs;

    // With these defaults a file holding "x\n" is changed to "y\r\n" unless line endings are kept.
    // The log lands inside the temporary folder, so tests can read it back.
    void SetUp() override
    {
        inputs.find = u"x";
        inputs.replace = u"y";
        inputs.logFile = dir.u16("log.txt");
    }
    // Names are only joined to the folder, so a listed file need not exist, as missing.txt shows.
    std::vector<std::u16string> Files(const std::vector<std::string>& names) const
    {
        std::vector<std::u16string> paths;
        for (const std::string& name : names)
            paths.push_back(dir.u16(name));
        return paths;
    }
};

TEST_F(RunSinkTest, EveryEntryIsStartedThenReportedInOrderWithItsStatusAndEncoding)
{
    dir.Write("a.txt", "x\n");
    dir.Write("b.txt", "\xEF\xBB\xBFnothing\n");
    const RunSummary summary = RunOverList(Files({"a.txt", "missing.txt", "b.txt"}), inputs, sink);
    // The first entry's encoding depends on the machine's code page. It is therefore cut out of
    // "done 0 changed <name>" by skipping the 8 characters of "changed " and reused in the
    // expected list.
    const std::string ansi = sink.calls[2].substr(sink.calls[2].find("changed ") + 8);
    EXPECT_FALSE(ansi.empty()) << "the ANSI code page's name";
    EXPECT_EQ(sink.calls, (std::vector<std::string>{
                              "started 3",
                              "entry 0 " + dir / "a.txt",
                              "done 0 changed " + ansi,
                              "entry 1 " + dir / "missing.txt",
                              "done 1 failed ",
                              "entry 2 " + dir / "b.txt",
                              "done 2 unchanged UTF-8 with BOM",
                          }));
    ASSERT_EQ(sink.reasons.size(), 1u);
    // The failure reason carries the system's error text for the missing file.
    EXPECT_NE(sink.reasons[0].find("No such file or directory"), std::string::npos) << sink.reasons[0];
    // The count of searched entries includes the one that failed.
    EXPECT_EQ(summary.searched, 3u);
    EXPECT_EQ(summary.changed, 1u);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_TRUE(summary.wentThroughList);
    EXPECT_FALSE(summary.stopped);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "y\r\n");
}

TEST_F(RunSinkTest, TheSinkStopsTheRunBeforeTheNextEntry)
{
    for (const char* name : {"1.txt", "2.txt", "3.txt"})
        dir.Write(name, "x\n");
    sink.stopAfter = 1;
    const RunSummary summary = RunOverList(Files({"1.txt", "2.txt", "3.txt"}), inputs, sink);
    EXPECT_TRUE(summary.stopped);
    // Two entries are searched because the third is never started, and both of them were changed.
    EXPECT_EQ(summary.searched, 2u);
    EXPECT_EQ(summary.changed, 2u);
    EXPECT_EQ(sink.calls.size(), 5u) << "the third entry is never started";
    EXPECT_EQ(ReadBytes(dir / "3.txt"), "x\n");
}

// Stops the run at once at the `at`-th time a write-back reaches `step`, and
// counts the slices written after that.
struct StopAtStep {
    WriteStep step;
    int at;
    std::atomic<bool> stop{false};
    std::atomic<int> reached{0};
    std::atomic<int> slicesAfterStop{0};

    // A slice is counted before this call's own step is checked. So when the step is SliceWritten
    // with at 1, the first slice sets the stop without being counted, and only later slices would
    // be counted.
    static void Hook(WriteStep step, void* context)
    {
        auto& self = *static_cast<StopAtStep*>(context);
        if (step == WriteStep::SliceWritten && self.stop)
            ++self.slicesAfterStop;
        // The short-circuit means reached only grows on calls of the chosen step.
        if (step == self.step && ++self.reached == self.at)
            self.stop = true;
    }
};

struct StopNowRow {
    const char* name;
    WriteStep step;
    int at;               // the how-manieth time the step is reached
    bool backup;
    bool keepLineEndings;
    std::uint64_t changed;  // the files before the one given up
};

class RunStopNowTest : public RunSinkTest, public ::testing::WithParamInterface<StopNowRow> {};

// The file in hand is given up in the middle of its write-back: it stays
// exactly as it was, with no temporary file, backup or log line of it left,
// it is not reported, and no entry follows; what was done before stays.
TEST_P(RunStopNowTest, TheFileInHandIsGivenUpAndStaysExactlyOld)
{
    const StopNowRow& row = GetParam();
    std::string big;
    // This builds at least 13 MiB out of 17-byte lines, so that a stop can land while the large
    // file's new content is still being written.
    while (big.size() < (std::size_t{13} << 20))
        big += "x marks the spot\n";
    // With a file changed before it, or the large file first.
    std::vector<std::string> listed = {"big.txt", "c.txt"};
    // When row.changed is 1, a.txt comes first and is fully written before big.txt. Otherwise
    // big.txt is the first entry.
    if (row.changed) {
        dir.Write("a.txt", "x\n");
        listed.insert(listed.begin(), "a.txt");
    }
    dir.Write("big.txt", big);
    dir.Write("c.txt", "x\n");
    StopAtStep stopper{row.step, row.at};
    // The run watches the same atomic flag that Hook sets from inside the write-back, so the stop
    // is heard in the middle of the large file's steps.
    inputs.stopNow = &stopper.stop;
    inputs.files.stepHook = StopAtStep::Hook;
    inputs.files.stepContext = &stopper;
    inputs.backup = row.backup;
    inputs.keepLineEndings = row.keepLineEndings;
    const RunSummary summary = RunOverList(Files(listed), inputs, sink);

    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.changed, row.changed);
    EXPECT_EQ(summary.failed, 0u);
    EXPECT_EQ(summary.searched, row.changed);
    EXPECT_EQ(ReadBytes(dir / "big.txt"), big);
    EXPECT_EQ(ReadBytes(dir / "c.txt"), "x\n");
    if (row.changed) {
        EXPECT_EQ(ReadBytes(dir / "a.txt"), row.keepLineEndings ? "y\n" : "y\r\n");
    }
    if (row.step == WriteStep::SliceWritten) {
        EXPECT_EQ(stopper.slicesAfterStop, 0) << "no slice is written once the stop is heard";
    }
    // big.txt's index equals row.changed, being either first or right after a.txt. rfind with
    // position 0 tests whether a call starts with "done <that index>".
    const std::string givenUp = "done " + std::to_string(row.changed);
    for (const std::string& call : sink.calls)
        EXPECT_EQ(call.rfind(givenUp, 0), std::string::npos) << "the file given up is not reported";
    // The folder must hold exactly the listed files, plus the log and a.txt's backup when they
    // apply. Any leftover temporary file, backup of big.txt or other extra name fails the
    // comparison.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = listed;
    // A log exists only when a file was changed before the stop, and a.txt's backup exists only
    // when backups were on.
    if (row.changed)
        expected.push_back("log.txt");
    if (row.changed && row.backup)
        expected.push_back("a.txt.bak");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    if (row.changed) {
        const std::string log = ReadBytes(dir / "log.txt");
        EXPECT_NE(log.find("a.txt"), std::string::npos) << log;
        EXPECT_EQ(log.find("big.txt"), std::string::npos) << log;
    }
}

const StopNowRow kStopNowRows[] = {
    // The first slice written is the large file's (the file before it has nothing to write).
    {"InTheMiddleOfItsNewContent", WriteStep::SliceWritten, 1, false, false, 0},
    {"InTheMiddleOfItsNewContentKeepingLineEndings", WriteStep::SliceWritten, 1, true, true, 0},
    // The second commit is the large file's.
    {"AsItsCommitStarts", WriteStep::BeforeCommit, 2, false, false, 1},
    {"AsItsCommitStartsAfterItsBackup", WriteStep::BeforeCommit, 2, true, false, 1},
    {"AsItsCommitStartsKeepingLineEndings", WriteStep::BeforeCommit, 2, true, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, RunStopNowTest, ::testing::ValuesIn(kStopNowRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(RunSinkTest, AStopAfterTheLastEntryIsNoStop)
{
    dir.Write("1.txt", "x\n");
    // The sink answers false for the only entry, but no entry is left to skip, so the run counts
    // as going through the whole list.
    sink.stopAfter = 0;
    const RunSummary summary = RunOverList(Files({"1.txt"}), inputs, sink);
    EXPECT_FALSE(summary.stopped);
    EXPECT_TRUE(summary.wentThroughList);
}

struct WarningRow {
    const char* name;
    std::u16string find, replace;
    bool regex;
    std::u16string warning;
};

class RunSinkWarningTest : public RunSinkTest, public ::testing::WithParamInterface<WarningRow> {};

// Validation happens before RunStarted, so a rejected input produces no sink call at all, and the
// file keeps its "x(\n".
TEST_P(RunSinkWarningTest, InputsThatDoNotPassAreTheSummarysWarningAndNoCall)
{
    const WarningRow& row = GetParam();
    dir.Write("a.txt", "x(\n");
    inputs.find = row.find;
    inputs.replace = row.replace;
    inputs.match.useRegex = row.regex;
    const RunSummary summary = RunOverList(Files({"a.txt"}), inputs, sink);
    EXPECT_EQ(summary.warning, row.warning);
    EXPECT_TRUE(summary.ValidationFailed());
    EXPECT_FALSE(summary.wentThroughList);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "x(\n");
}

// Each warning is compared verbatim, including the offset that the regular expression library
// reports for "x(".
const WarningRow kWarningRows[] = {
    {"BlankFind", u"", u"y", false, u"Find text can't be blank!"},
    {"SameTexts", u"x", u"x", false, u"Find and replace texts can't be the same!"},
    {"BadPattern", u"x(", u"y", true, u"Invalid regular expression: missing closing parenthesis at offset 2"},
};

INSTANTIATE_TEST_SUITE_P(Rows, RunSinkWarningTest, ::testing::ValuesIn(kWarningRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The find text is blank, yet no warning is given. This shows that an empty list ends the run
// before the inputs are checked.
TEST_F(RunSinkTest, AnEmptyListIsNoRunAndNoWarning)
{
    inputs.find.clear();
    const RunSummary summary = RunOverList({}, inputs, sink);
    EXPECT_FALSE(summary.ValidationFailed());
    EXPECT_FALSE(summary.wentThroughList);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(RunSinkTest, APreviewHandsTheBytesBeforeAndAfterAndWritesNothing)
{
    dir.Write("a.txt", "x\n");
    dir.Write("b.txt", "none\n");
    // In a dry run the new bytes still show the rewritten line break, "y\r\n", although nothing
    // reaches the disk.
    inputs.dryRun = true;
    const RunSummary summary = RunOverList(Files({"a.txt", "b.txt"}), inputs, sink);
    EXPECT_EQ(summary.changed, 1u);
    EXPECT_EQ(sink.previews, (std::vector<std::pair<std::string, std::string>>{{"x\n", "y\r\n"}}));
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "x\n");
    EXPECT_FALSE(testing::Exists(dir / "log.txt"));
}

// What the log says of each file a run changed: one line, the texts as the
// user gave them (not as the mode compiled them), flattened.
struct LogRow {
    const char* name;
    std::string content;
    std::u16string find, replace;
    MatchOptions match;
    std::string expected;  // the line after its time stamp, with "PATH" for the file; empty: no line
};

class RunLogTest : public RunSinkTest, public ::testing::WithParamInterface<LogRow> {};

TEST_P(RunLogTest, EachChangedFileIsOneFlattenedLine)
{
    const LogRow& row = GetParam();
    dir.Write("a.txt", row.content);
    inputs.find = row.find;
    inputs.replace = row.replace;
    inputs.match = row.match;
    RunOverList(Files({"a.txt"}), inputs, sink);
    // When no file is changed, no log is created, which is read here as an empty log.
    const std::string log = testing::Exists(dir / "log.txt") ? ReadBytes(dir / "log.txt") : std::string();
    if (row.expected.empty()) {
        EXPECT_EQ(log, "");
        return;
    }
    std::string expected = row.expected;
    expected.replace(expected.find("PATH"), 4, dir / "a.txt");
    // The log begins with a UTF-8 byte order mark.
    ASSERT_EQ(log.rfind("\xEF\xBB\xBF", 0), 0u) << log;
    // The first CRLF is the last two bytes, so the log holds exactly one line.
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "one line only: " << log;
    // Besides the 3-byte mark and the 2-byte CRLF, there must be room left for a time stamp before
    // the expected text.
    ASSERT_GT(log.size(), 3 + expected.size() + 2) << "time stamp missing: " << log;
    EXPECT_EQ(log.substr(log.size() - expected.size() - 2), expected + "\r\n");
}

// Each break character becomes a space. "one\r\n" thus reads "one" followed by two spaces, and the
// separator makes three before "found".
const LogRow kLogRows[] = {
    {"BreaksInTheFindTextAreSpaces", "one\r\ntwo\r\none\r\n", u"one\r\n", u"1\n", {false, false, true},
     " - one   found in \"PATH\" and replaced to 1"},
    {"PatternAsTypedReplacementFlattened", "x\r\ny", u"x\\r\\ny", u"a\r\nb", {true, false, true},
     " - x\\r\\ny found in \"PATH\" and replaced to a  b"},
    {"WholeWordWithoutItsBoundaries", "a b", u"a", u"c", {false, true, true},
     " - a found in \"PATH\" and replaced to c"},
    {"NoMatchNoLine", "abc", u"z", u"y", {true, false, true}, ""},
    {"EveryMatchReplacedByItselfNoLine", "abc", u"(b)", u"$1", {true, false, true}, ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, RunLogTest, ::testing::ValuesIn(kLogRows),
                         [](const auto& row) { return std::string(row.param.name); });

// c.txt has two matches but gets one line, and b.txt, which has no match, gets none.
TEST_F(RunSinkTest, EachChangedFileAppendsItsOwnLine)
{
    dir.Write("a.txt", "x");
    dir.Write("b.txt", "none");
    dir.Write("c.txt", "xx");
    RunOverList(Files({"a.txt", "b.txt", "c.txt"}), inputs, sink);
    const std::string log = ReadBytes(dir / "log.txt");
    std::vector<std::string> paths;
    // The number 10 is the length of `found in "`, so the substring starts at the path and runs up
    // to the closing quote.
    for (std::size_t at = log.find("found in \""); at != std::string::npos; at = log.find("found in \"", at + 1))
        paths.push_back(log.substr(at + 10, log.find('"', at + 10) - at - 10));
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "a.txt", dir / "c.txt"})) << log;
}

}  // namespace
}  // namespace sorvane
